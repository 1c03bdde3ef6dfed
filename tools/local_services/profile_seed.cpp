/*
 * Writes the services' addresses into the program's settings and, for a sign-in, stores the
 * account token and then the connector session. The steps are chained through callbacks, and
 * seeded is called at the end of each path, so the caller can wait for it before it announces the
 * services.
 */
#include "profile_seed.h"

#include "demo_account.h"
#include "demo_connector.h"
#include "demo_relay.h"

#include "account/account_token_store.h"
#include "connector/nexo_client.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_session_state.h"
#include "account/startup.h"

#include <QSettings>
#include <QTimer>

#include <cstdio>

void seed_profile(const demo_relay& relay, demo_account& account, demo_connector& connector, seed_mode mode,
                  std::function<void(bool)> seeded)
{
    QSettings settings(QStringLiteral("Nexo"), QStringLiteral("Nexo Brightloom"));
    settings.setValue(QStringLiteral("relay_base_url"), relay.base_url());
    settings.setValue(QLatin1String(vel::nexo::live_url_settings_key), connector.base_url());
    settings.setValue(QLatin1String(myvel::account_base_url_settings_key), account.base_url());
    settings.sync();
    if (mode == seed_mode::addresses) {
        // Runs from the event loop, so seeded is not called before this function has returned.
        QTimer::singleShot(0, [seeded] { seeded(true); });
        return;
    }

    vel::nexo::client client;
    client.init_nexo_session(connector.base_url(), connector.service().access_token,
                             connector.service().refresh_token);
    // Taken as a value because the client is local and may be gone when the callback runs.
    const QVariantMap state = client.session_state();
    myvel::account_token_store(QString()).save(account.token(), nullptr, [state, seeded](bool stored) {
        // Without an account token the connector session is not stored either; the addresses
        // written above remain.
        if (!stored) {
            std::fprintf(stderr, "local_services: the credential store took no account token; the program will "
                                 "ask to sign in (%s / %s)\n",
                         qPrintable(demo_account::email()), qPrintable(demo_account::password()));
            seeded(false);
            return;
        }
        // Opened anew, as the settings object above may no longer exist by now.
        QSettings later(QStringLiteral("Nexo"), QStringLiteral("Nexo Brightloom"));
        vel::nexo::save_session_state(later, vel::nexo::client::default_session_state_settings_key, state, nullptr,
                                      [seeded](bool) { seeded(true); });
        later.sync();
    });
}
