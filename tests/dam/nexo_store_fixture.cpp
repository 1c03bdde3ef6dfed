/*
 * Signs a client in to a fake connector and offers a store over it that is made on demand. The
 * constructor resets the process-wide state, registers the endpoints and starts the session. Tests
 * then add connections and prepare settings, and call restore() last, which makes the store if
 * needed and waits for it to settle.
 */
#include "nexo_store_fixture.h"

#include "connector/nexo_client_details.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

namespace bl::test {

QJsonObject provider_json(const QString& id, const QString& name, bool disabled_for_host)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"isDisabledForHost", disabled_for_host},
                       {"capabilities", QJsonObject{{"directAccessHelper", "helper"}}}};
}

nexo_store_fixture::nexo_store_fixture()
{
    // The credential store and settings are shared by the whole process, so both are reset before
    // the client is made; otherwise an earlier test's state could carry over.
    vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
    QSettings().clear();
    nexo = std::make_unique<fake_connector>();
    logins = std::make_unique<fake_connector_logins>(*nexo);
    client = std::make_unique<vel::nexo::client>();
    nexo_access::details(*client).login_poll_ms = 10;
    provider_list = QJsonArray{provider_json("archive", "Archive"), provider_json("vault", "Vault")};
    // Status and list are read when a request arrives, so a test can change either after
    // construction. A status other than 200 turns the reply into an error.
    nexo->on("/auth/providers", fake_connector::auth::nexo, [this](const recorded_request&) {
        if (provider_status != 200)
            return fake_connector::error_reply(provider_status, "nexo-access-token-invalid", "Refused.");
        return scripted_reply::json(provider_list);
    });
    nexo->on("/auth/checkToken", fake_connector::auth::nexo, [](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"user", "ada"}, {"account", "studio"}});
    });
    nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"folders", QJsonArray{}}, {"assets", QJsonArray{}}});
    });
    nexo->issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    client->init_nexo_session(nexo->base_url(), nexo->access_token, nexo->refresh_token);
}

nexo_store_fixture::~nexo_store_fixture()
{
    // The store holds a raw pointer to the client and has to go before it.
    made.reset();
    client.reset();
}

void nexo_store_fixture::add_connection(const QString& id, const QString& provider_id)
{
    // For "a1" and "archive" the token is "archive-access-a1". The fake and the client must get
    // the same string, or the fake would not know the client's requests.
    const QString access = provider_id + "-access-" + id;
    nexo->add_provider_session(access, provider_id + "-refresh-" + id);
    // The whole session state is read, extended and put back, so connections added earlier
    // survive; adding an id again replaces its entry.
    QVariantMap state = client->session_state();
    QVariantMap connections = state.value("connections").toMap();
    connections.insert(id, QVariantMap{{"access_token", access}, {"provider_id", provider_id}});
    state.insert("connections", connections);
    client->restore_session_state(state);
}

nexo_store& nexo_store_fixture::store()
{
    // Later calls return the same store, so settings meant for its construction must be in place
    // before the first call.
    if (!made) {
        made = std::make_unique<nexo_store>(client.get());
        made->set_save_delay(50);
    }
    return *made;
}

void nexo_store_fixture::restore()
{
    store().restore_saved_state();
    QTRY_VERIFY(store().current() == nexo_store::operation::none);
}

} // namespace bl::test
