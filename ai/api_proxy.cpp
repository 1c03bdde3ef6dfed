/*
 * Fetches the model catalogue and holds the steps that image and text requests share.
 * post_to_model sends a body to one model and passes the finished reply to the handler it was
 * given. That handler starts with check_model_reply, which sorts the answer into succeeded, failed
 * or resent and, on success, passes on the token counts. model_infos is what the request methods
 * look ids up in, and a valid model-info answer replaces it.
 */
#include "api_proxy.h"

#include "relay_reply.h"
#include "thirdparty_log.h"
#include "token_info_reply.h"

#include "vel/net/network_request.h"

#include <QNetworkReply>
#include <QTimer>

namespace vel::api_proxy {

api_proxy::api_proxy(QObject* parent)
    : base_service(parent)
{
}

// base_service calls this when the URL or the credentials change, so the token counts and the
// catalogue are renewed together.
void api_proxy::request_info_updates()
{
    base_service::request_info_updates();
    QTimer::singleShot(0, this, &api_proxy::refresh_model_info);
}

QMap<QString, QString> api_proxy::request_extra_headers() const
{
    return {};
}

model_catalogue api_proxy::get_available_models(std::optional<ai_model_type> type) const
{
    if (!type)
        return model_infos;
    model_catalogue found;
    // Models of other types are left out; with no match the result is empty.
    for (auto it = model_infos.cbegin(); it != model_infos.cend(); ++it) {
        if (it->model_type == *type)
            found.insert(it.key(), it.value());
    }
    return found;
}

void api_proxy::refresh_model_info()
{
    // Without a service URL there is nowhere to ask.
    if (!initialized)
        return;
    auto* reply = make_service_request(QStringLiteral("/model-info"), {});
    connect(reply, &network_request::Reply::finished, this, &api_proxy::on_model_info_reply);
}

void api_proxy::on_model_info_reply(network_request::Reply* reply, QNetworkReply* raw_reply)
{
    // Scheduled first, so the early returns below free the reply too.
    reply->deleteLater();
    const QByteArray body = raw_reply->readAll();
    if (raw_reply->error() != QNetworkReply::NoError) {
        qCWarning(thirdparty_log, "Request to %s failed: %s (%d).", qUtf8Printable(raw_reply->url().toString()),
            qUtf8Printable(raw_reply->errorString()), int(raw_reply->error()));
        qCWarning(thirdparty_log, "%s", body.constData());
        return;
    }
    const auto checked = json_utils::check_raw_object_reply(body, model_catalogue_reply::fields());
    if (!checked.ok)
        return;
    // Replaces the catalogue whole. A failed or malformed answer has already returned and leaves
    // the old one in use. The signal comes after the assignment, so its receivers read the new
    // entries.
    model_infos = model_catalogue_reply::parse(checked.object);
    emit available_models_changed();
}

api_proxy::reply_outcome api_proxy::check_model_reply(handle* request, network_request::Reply* reply,
    QNetworkReply* raw_reply, const QList<json_utils::ExpectedFieldDef>& fields, QJsonObject& object)
{
    const auto checked = relay_reply::check(*this, request, raw_reply, fields, thirdparty_log());
    if (!checked)
        return reply_outcome::failed;
    // Copied before the branch, so resend_or_mark gets a reply that already holds this answer's
    // message id and delay.
    copy_envelope(reply, *checked);
    if (!checked->envelope_ok) {
        const bool resent = relay_reply::resend_or_mark(*this, request, reply, raw_reply->url().toString(),
            thirdparty_log());
        return resent ? reply_outcome::resent : reply_outcome::failed;
    }
    apply_token_counts(request, token_info_reply::integer(checked->object.value("token_used")),
        token_info_reply::integer(checked->object.value("token_limit")));
    object = checked->object;
    return reply_outcome::succeeded;
}

void api_proxy::post_to_model(handle* request, const QString& model_id, const QVariantMap& body,
    void (api_proxy::*handler)(handle*, network_request::Reply*, QNetworkReply*))
{
    // Image replies carry the picture itself.
    auto* reply = make_service_request(QStringLiteral("/proxy/") + path_segment(model_id), body, max_image_reply_bytes);
    const QPointer<handle> guarded(request);
    connect(reply, &network_request::Reply::finished, this,
        [this, guarded, handler](network_request::Reply* done, QNetworkReply* raw_reply) {
            // The handle is a child of this service; only its receiver may have deleted it.
            if (!guarded) {
                done->deleteLater();
                return;
            }
            (this->*handler)(guarded, done, raw_reply);
        });
}

} // namespace vel::api_proxy
