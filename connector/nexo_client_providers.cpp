// Providers, provider information and the connector token check.
#include "nexo_client.h"
#include "nexo_client_details.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vel::nexo {

namespace {

// Fields not set here, such as connection_id, keep the defaults of request_spec, so a caller that
// needs them sets them on the returned value.
request_spec get_request(const QString& path, int timeout_ms, int retries)
{
    request_spec spec;
    spec.path = path;
    spec.timeout_ms = timeout_ms;
    spec.retries = retries;
    return spec;
}

// The service answers with a bare array or with {"providers": [...]}.
QJsonArray provider_array(const QByteArray& body)
{
    // Malformed input gives a null document, whose object() is empty, so a bad body ends as an
    // empty array, just like an answer without providers.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isArray())
        return document.array();
    return document.object().value(QLatin1String("providers")).toArray();
}

} // namespace

QPointer<handle> client::list_providers()
{
    return start_request([this](handle* h) {
        if (!require_nexo_session(h))
            return;
        // QPointer turns null once the handle is destroyed, so a reply that arrives later is
        // dropped instead of being written into freed memory.
        QPointer<handle> guarded = h;
        d->requests.send_json_api_request(h, get_request(QStringLiteral("/auth/providers"), 900000, 0),
                                 [guarded](const QByteArray& body) {
                                     if (!guarded)
                                         return;
                                     // Every array element adds one entry: an element that is not
                                     // an object is parsed as an empty object rather than skipped.
                                     for (const QJsonValue& value : provider_array(body))
                                         guarded->providers.append(parse_provider(value.toObject()));
                                 });
    });
}

QPointer<handle> client::get_provider_info(const QString& connection_id)
{
    return start_request([this, connection_id](handle* h) {
        if (!require_sessions(h, connection_id))
            return;
        request_spec spec = get_request(QStringLiteral("/system/providerInfo"), 60000, 5);
        spec.connection_id = connection_id;
        QPointer<handle> guarded = h;
        d->requests.send_json_api_request(h, spec, [guarded](const QByteArray& body) {
            // A body that is not a JSON object stores an empty object here, so a set provider_info
            // alone does not show that the service sent any information.
            if (guarded)
                guarded->provider_info = QJsonDocument::fromJson(body).object();
        });
    });
}

QPointer<handle> client::check_token()
{
    return start_request([this](handle* h) {
        if (!require_nexo_session(h))
            return;
        request_spec spec = get_request(QStringLiteral("/auth/checkToken"), 30000, 1);
        // The other two requests leave this flag at its default; it has to be set before the spec
        // is handed over on the next lines.
        spec.provider_token_is_nexo_token = true;
        QPointer<handle> guarded = h;
        d->requests.send_json_api_request(h, spec, [guarded](const QByteArray& body) {
            if (guarded)
                guarded->profile = parse_user_profile(QJsonDocument::fromJson(body).object());
        });
    });
}

} // namespace vel::nexo
