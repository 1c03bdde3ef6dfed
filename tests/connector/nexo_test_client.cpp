/*
 * Gives the connector tests a signed-in client, requests to send and a count of how they end. A
 * test first calls sign_in, then connect_damsel for a DAM connection, and passes the returned id
 * to dam_request. send_json reaches into the client through client_test_access, so a request takes
 * the client's own path without a public method for it.
 */
#include "nexo_test_client.h"

#include <QDateTime>
#include <QJsonObject>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

namespace bl::test {

void end_counter::watch(vel::nexo::handle* h)
{
    // The lambdas hold this without a context object, so the counter must outlive the handle's
    // last signal. One counter may watch several handles and then sums their ends.
    QObject::connect(h, &vel::nexo::handle::succeeded, [this] { ++succeeded; });
    QObject::connect(h, &vel::nexo::handle::failed, [this] { ++failed; });
    QObject::connect(h, &vel::nexo::handle::cancelled, [this] { ++cancelled; });
}

QPointer<vel::nexo::handle> send_json(vel::nexo::client& client, const vel::nexo::request_spec& spec,
                                      std::function<void(vel::nexo::handle*, const QByteArray&)> on_success)
{
    return nexo_access::start_request(client, [&client, spec, on_success](vel::nexo::handle* h) {
        // The reply may come after the handle is gone; the guarded pointer is then null and
        // on_success is skipped.
        QPointer<vel::nexo::handle> guarded = h;
        nexo_access::details(client).requests.send_json_api_request(h, spec, [guarded, on_success](const QByteArray& body) {
            if (on_success && guarded)
                on_success(guarded, body);
        });
    });
}

vel::nexo::request_spec nexo_request(const QString& path)
{
    vel::nexo::request_spec spec;
    spec.path = path;
    return spec;
}

vel::nexo::request_spec dam_request(const QString& connection_id, const QString& path)
{
    vel::nexo::request_spec spec;
    spec.path = path;
    spec.connection_id = connection_id;
    return spec;
}

void add_standard_endpoints(fake_connector& nexo)
{
    nexo.serve_token_check(QStringLiteral("ada"), QStringLiteral("studio"));
    nexo.on("/system/providerInfo", fake_connector::auth::nexo_and_provider, [](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"name", "Damsel"}});
    });
}

void sign_in(vel::nexo::client& client, fake_connector& nexo)
{
    // The session is issued before its tokens are read for the client.
    nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    client.init_nexo_session(nexo.base_url(), nexo.access_token, nexo.refresh_token);
}

QString connection_of(const vel::nexo::client& client, const QString& provider_id)
{
    for (const auto& row : client.connections())
        if (row.provider_id == provider_id)
            return row.id;
    // An empty id tells the caller that no connection was opened.
    return {};
}

QString connect_damsel(vel::nexo::client& client, fake_connector& nexo, const char* provider_url)
{
    nexo.add_provider_session("dam-access", "dam-refresh");
    client.init_provider_session("damsel", "dam-access", "dam-refresh", provider_url);
    return connection_of(client, "damsel");
}

} // namespace bl::test
