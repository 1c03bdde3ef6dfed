#include "profile_seed.h"

#include "demo_account.h"
#include "demo_connector.h"
#include "demo_relay.h"

#include "account_token_store.h"
#include "nexo_client.h"
#include "nexo_live_url.h"
#include "nexo_session_state.h"
#include "startup.h"

#include <QSettings>

#include <cstdio>

bool seed_profile(const demo_relay& relay, demo_account& account, demo_connector& connector, seed_mode mode)
{
    QSettings settings(QStringLiteral("Nexo"), QStringLiteral("Nexo Brightloom"));
    settings.setValue(QStringLiteral("relay_base_url"), relay.base_url());
    settings.setValue(QLatin1String(vel::nexo::live_url_settings_key), connector.base_url());
    settings.setValue(QLatin1String(myvel::account_base_url_settings_key), account.base_url());
    if (mode == seed_mode::addresses) {
        settings.sync();
        return true;
    }

    if (!myvel::account_token_store(QString()).save(account.token())) {
        std::fprintf(stderr, "local_services: the credential store took no account token; the program will "
                             "ask to sign in (%s / %s)\n",
                     qPrintable(demo_account::email()), qPrintable(demo_account::password()));
        return false;
    }
    vel::nexo::client client;
    client.init_nexo_session(connector.base_url(), connector.service().access_token,
                             connector.service().refresh_token);
    vel::nexo::save_session_state(settings, vel::nexo::client::default_session_state_settings_key,
                                  client.session_state());
    settings.sync();
    return true;
}
