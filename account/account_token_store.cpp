#include "account_token_store.h"

#include "myvel_log.h"
#include "nexo_process_credential_store.h"
#include "nexo_session_state.h"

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

QString account_token_store::load(QSettings& account_settings) const
{
    const QString legacy_key = prefix + token_key;
    if (account_settings.contains(legacy_key)) {
        const QString legacy = account_settings.value(legacy_key).toString();
        account_settings.remove(legacy_key);
        account_settings.sync();
        if (!legacy.isEmpty()) {
            if (!save(legacy))
                qCWarning(session_log) << "The account token from the settings could not be moved to the "
                                          "credential store; it is kept for this run only.";
            return legacy;
        }
    }
    const auto stored = vel::nexo::process_credential_store().read(entry_key(), entry_name);
    return stored ? stored->access_token : QString();
}

bool account_token_store::save(const QString& token) const
{
    if (vel::nexo::process_credential_store().write(entry_key(), entry_name, {token, {}}))
        return true;
    vel::nexo::report_unstored_sign_in();
    return false;
}

void account_token_store::remove() const
{
    vel::nexo::process_credential_store().remove(entry_key(), entry_name);
}

} // namespace myvel
