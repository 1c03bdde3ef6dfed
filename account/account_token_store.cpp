/*
 * Keeps the account token as one entry of the process's credential store, under a key made of the
 * given prefix and a fixed name. load first looks for a value in the settings, takes it out and
 * hands it to save; with none there it reads the store. Results come back through callbacks, so a
 * caller must not expect the token when load returns.
 */
#include "account_token_store.h"

#include "myvel_log.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"

#include <QPointer>
#include <QSettings>

namespace myvel {

namespace {

const QString token_key = QStringLiteral("myvel_token");
const QString entry_name = QStringLiteral("myvel");

} // namespace

account_token_store::account_token_store(const QString& key_prefix) : prefix(key_prefix) {}

QString account_token_store::entry_key() const
{
    return prefix + token_key;
}

void account_token_store::load(QSettings& account_settings, QObject* context,
                               std::function<void(QString)> loaded) const
{
    const QString legacy_key = prefix + token_key;
    if (account_settings.contains(legacy_key)) {
        const QString legacy = account_settings.value(legacy_key).toString();
        account_settings.remove(legacy_key);
        // Written out now, before the store is asked to take the token, so the removal does not
        // wait for a later flush.
        account_settings.sync();
        // An empty settings value is dropped as well, and the store is read as if it had not been
        // there.
        if (!legacy.isEmpty()) {
            save(legacy, context, [legacy, loaded](bool moved) {
                if (!moved)
                    qCWarning(session_log) << "The account token from the settings could not be moved to the "
                                              "credential store; it is kept for this run only.";
                loaded(legacy);
            });
            return;
        }
    }
    vel::nexo::process_credential_store().read(
        entry_key(), entry_name, context, [loaded](const std::optional<vel::nexo::session_tokens>& stored) {
            // A missing entry and an empty token look the same to the caller: both give an empty
            // string.
            loaded(stored ? stored->access_token : QString());
        });
}

void account_token_store::save(const QString& token, QObject* context, std::function<void(bool)> saved) const
{
    // Told whatever became of the caller: the user learns of a lost sign-in in any case.
    const QPointer<QObject> guard(context);
    // A guard made from null looks just like one whose object has died. The flag tells them apart,
    // so a call without a context still gets its answer.
    const bool had_context = context != nullptr;
    vel::nexo::process_credential_store().write(entry_key(), entry_name, {token, {}}, nullptr,
                                                [guard, had_context, saved](bool stored) {
                                                    if (!stored)
                                                        vel::nexo::report_unstored_sign_in();
                                                    if (saved && (!had_context || guard))
                                                        saved(stored);
                                                });
}

void account_token_store::remove() const
{
    vel::nexo::process_credential_store().remove(entry_key(), entry_name);
}

} // namespace myvel
