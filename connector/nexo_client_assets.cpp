// Reading, renaming and deleting one asset.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_error_code.h"
#include "nexo_path_id.h"
#include "nexo_tr.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vel::nexo {

QPointer<handle> client::get_asset(const QString& connection_id, const QString& asset_id)
{
    // new_name matters only for PATCH, so GET and DELETE pass an empty string.
    return asset_request(connection_id, asset_id, QString(), "GET");
}

QPointer<handle> client::rename_asset(const QString& connection_id, const QString& asset_id, const QString& new_name)
{
    return asset_request(connection_id, asset_id, new_name, "PATCH");
}

QPointer<handle> client::delete_asset(const QString& connection_id, const QString& asset_id)
{
    return asset_request(connection_id, asset_id, QString(), "DELETE");
}

// Common path of the three public calls. The HTTP method alone decides whether a body is built,
// whether the request may be repeated and what is taken from the reply.
QPointer<handle> client::asset_request(const QString& connection_id, const QString& asset_id,
                                       const QString& new_name, const QByteArray& method)
{
    return start_request([this, connection_id, asset_id, new_name, method](handle* h) {
        if (!require_sessions(h, connection_id))
            return;
        // The id becomes part of the request path, so it is checked before anything is sent. A
        // failing id ends the handle with a validation error and no request goes out.
        if (!path_id_is_safe(asset_id)) {
            d->fail(h, make_error(request_error::validation, error_code::nexo_validation_error(),
                                  tr_client("Asset id is not usable as a path."), 0, QStringLiteral("nexo")));
            return;
        }
        request_spec spec;
        spec.method = method;
        spec.path = QStringLiteral("/assets/asset/") + encode_path_id(asset_id);
        spec.connection_id = connection_id;
        // Edits are never repeated by the request layer: a lost reply must not rename or delete twice.
        spec.retries = method == "GET" ? 5 : 0;
        // The name is trimmed first: "  Logo  " is sent as {"name":"Logo"}, while a name of blanks
        // only fails here without a request.
        if (method == "PATCH") {
            const QString name = new_name.trimmed();
            if (name.isEmpty()) {
                d->fail(h, make_error(request_error::validation, error_code::nexo_validation_error(),
                                      tr_client("The new asset name is empty."), 0, QStringLiteral("nexo")));
                return;
            }
            spec.body = QJsonDocument(QJsonObject{{QStringLiteral("name"), name}}).toJson(QJsonDocument::Compact);
            spec.content_type = QStringLiteral("application/json");
        }
        QPointer<handle> guarded = h;
        // The handle can be destroyed while the request is under way, so the callback holds a
        // QPointer, which then reads as null. The body of a DELETE reply is not looked at.
        d->requests.send_json_api_request(h, spec, [guarded, method](const QByteArray& body) {
            if (!guarded || method == "DELETE")
                return;
            // A body that is not a JSON object gives an empty object here. For PATCH such a reply,
            // or one without an id, leaves the handle's asset as it was.
            const QJsonObject object = QJsonDocument::fromJson(body).object();
            if (method == "GET" || object.contains(QLatin1String("id")))
                guarded->asset = parse_asset(object);
        });
    });
}

} // namespace vel::nexo
