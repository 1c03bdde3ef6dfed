#pragma once

#include "fake_connector.h"
#include "connector/nexo_client.h"
#include "connector/nexo_client_details.h"
#include "connector/nexo_request_spec.h"

#include <QByteArray>
#include <QPointer>

#include <functional>

namespace bl::test {

// Counts the end signals of one handle and keeps it alive after its end.
struct end_counter {
    int succeeded = 0;
    int failed = 0;
    int cancelled = 0;
    int total() const { return succeeded + failed + cancelled; }
    void watch(vel::nexo::handle* h);
};

// Sends one JSON request through the client's request path on the next turn.
QPointer<vel::nexo::handle> send_json(vel::nexo::client& client, const vel::nexo::request_spec& spec,
                                      std::function<void(vel::nexo::handle*, const QByteArray&)> on_success = {});

// A request that needs the connector token, and one that also needs a connection's token.
vel::nexo::request_spec nexo_request(const QString& path = QStringLiteral("/auth/checkToken"));
vel::nexo::request_spec dam_request(const QString& connection_id,
                                    const QString& path = QStringLiteral("/system/providerInfo"));

// The fake's standard endpoints: "/auth/checkToken" (connector token) and
// "/system/providerInfo" (both tokens), each answering a small JSON object.
void add_standard_endpoints(fake_connector& nexo);

// A client signed in to the fake with a session valid for an hour.
void sign_in(vel::nexo::client& client, fake_connector& nexo);

// The id of the client's only connection to provider_id.
QString connection_of(const vel::nexo::client& client, const QString& provider_id);

// Opens the provider session "dam-access" / "dam-refresh" of provider "damsel"
// on both sides; the id of the client's connection.
QString connect_damsel(vel::nexo::client& client, fake_connector& nexo, const char* provider_url = "");

} // namespace bl::test
