/*
 * Lays down the traces of a finished sign-in for a later program start to find. The fakes get
 * their account and session first, because the token and addresses written afterwards come from
 * them. The session state is produced by a short-lived client, so it has the form that the client
 * itself writes.
 */
#include "stored_sign_in.h"

#include "async_result.h"

#include "account/account_token_store.h"
#include "account/startup.h"
#include "connector/nexo_client.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"

#include <QDateTime>
#include <QSettings>
#include <QTest>

namespace bl::test {

stored_sign_in::stored_sign_in(const QString& account_id)
{
    vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
    nexo.serve_token_check(QStringLiteral("ann"), QStringLiteral("studio"));
    token = account.add_account({account_id, "ann@example.com", "Ann", "Lee", "pw"});
    nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));

    QSettings settings;
    settings.clear();
    settings.setValue(QLatin1String(myvel::account_base_url_settings_key), account.base_url());
    settings.setValue(QLatin1String(vel::nexo::live_url_settings_key), nexo.base_url());
    // On failure QVERIFY returns from the constructor: the object exists, but no session state is
    // written, and the caller has to look at the test's failed state.
    QVERIFY(await_result<bool>(
        [&](QObject* context, auto done) { myvel::account_token_store(QString()).save(token, context, done); }));
    vel::nexo::save_session_state(settings, vel::nexo::client::default_session_state_settings_key,
                                  signed_in_session_state(nexo));
    // Writes the values out now, so that another process reading the settings sees them as well.
    settings.sync();
}

QVariantMap signed_in_session_state(const fake_connector& nexo)
{
    vel::nexo::client writer;
    writer.init_nexo_session(nexo.base_url(), nexo.access_token, nexo.refresh_token);
    return writer.session_state();
}

} // namespace bl::test
