#include "shared_key_isolation.h"

#include "nexo_client.h"
#include "nexo_keychain_credential_store.h"
#include "nexo_memory_credential_store.h"
#include "nexo_process_credential_store.h"

#include <memory>

namespace bl::test {

namespace {

class routing_store : public vel::nexo::credential_store {
public:
    bool write(const QString& key, const QString& name, const vel::nexo::session_tokens& tokens) override
    {
        return pick(key).write(key, name, tokens);
    }
    std::optional<vel::nexo::session_tokens> read(const QString& key, const QString& name) const override
    {
        return pick(key).read(key, name);
    }
    void remove(const QString& key, const QString& name) override { pick(key).remove(key, name); }
    QStringList session_names(const QString& key) const override { return pick(key).session_names(key); }

private:
    vel::nexo::credential_store& pick(const QString& key) const
    {
        if (key == vel::nexo::client::default_session_state_settings_key)
            return memory;
        return keychain;
    }

    mutable vel::nexo::keychain_credential_store keychain;
    mutable vel::nexo::memory_credential_store memory;
};

} // namespace

void isolate_connector_state_entries()
{
    vel::nexo::set_process_credential_store(std::make_unique<routing_store>());
}

} // namespace bl::test
