/*
 * Splits credential storage by key: the connector's default session-state key goes to a store in
 * memory, other keys go to the keychain. Each operation asks pick() for the store and passes its
 * arguments and callback on, so callers see one ordinary credential store. Installing it sets the
 * store of the whole process, so a test does this before it makes its first session.
 */
#include "shared_key_isolation.h"

#include "connector/nexo_client.h"
#include "connector/nexo_keychain_credential_store.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"

#include <memory>

namespace bl::test {

namespace {

class routing_store : public vel::nexo::credential_store {
public:
    void write(const QString& key, const QString& name, const vel::nexo::session_tokens& tokens, QObject* context,
               written done) override
    {
        pick(key).write(key, name, tokens, context, std::move(done));
    }
    void read(const QString& key, const QString& name, QObject* context,
              std::function<void(std::optional<vel::nexo::session_tokens>)> done) override
    {
        pick(key).read(key, name, context, std::move(done));
    }
    void remove(const QString& key, const QString& name, QObject* context, std::function<void()> done) override
    {
        pick(key).remove(key, name, context, std::move(done));
    }
    void replace(const QString& key, const QMap<QString, vel::nexo::session_tokens>& sessions, QObject* context,
                 written done) override
    {
        pick(key).replace(key, sessions, context, std::move(done));
    }
    void session_names(const QString& key, QObject* context, std::function<void(QStringList)> done) override
    {
        pick(key).session_names(key, context, std::move(done));
    }

private:
    vel::nexo::credential_store& pick(const QString& key)
    {
        // The key must match exactly; a key with a test's own prefix in front goes to the
        // keychain.
        if (key == vel::nexo::client::default_session_state_settings_key)
            return memory;
        return keychain;
    }

    vel::nexo::keychain_credential_store keychain;
    vel::nexo::memory_credential_store memory;
};

} // namespace

void isolate_connector_state_entries()
{
    // Ownership of the router passes to the process-wide setting, and both stores live inside the
    // router.
    vel::nexo::set_process_credential_store(std::make_unique<routing_store>());
}

} // namespace bl::test
