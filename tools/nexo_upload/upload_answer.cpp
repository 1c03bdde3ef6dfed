/*
 * Turns the connector's HTTP status, transport error and body into the event to print and the exit
 * code. Success takes a 2xx status, no transport error and an asset id; otherwise the result is an
 * error event whose code follows from the status.
 */
#include "upload_answer.h"

#include <QJsonDocument>

QJsonObject upload_error_event(const QString& code, const QString& message, int status)
{
    QJsonObject event{{"type", "error"}, {"code", code}, {"message", message}};
    if (status >= 0)
        event.insert("status", status);
    return event;
}

upload_answer upload_answer_for(int status, const QString& transport_error, const QByteArray& body)
{
    // A body that is not a JSON object becomes an empty object, so the lookups below give empty
    // strings.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    if (status >= 200 && status < 300 && transport_error.isEmpty()) {
        const QJsonObject asset = answer.value("asset").toObject();
        if (asset.value("id").toString().isEmpty())
            return {upload_error_event("upload_failed", "The connector answered without an asset.", status),
                    1};
        return {QJsonObject{{"type", "result"},
                            {"asset", QJsonObject{{"id", asset.value("id")}, {"name", asset.value("name")}}},
                            {"sessionId", answer.value("sessionId")},
                            {"message", answer.value("message")}},
                0};
    }
    QString message = answer.value("error").toObject().value("message").toString();
    // A transfer cut off after the head (too large, stalled) says so rather than its status.
    const bool cut_off = status > 0 && status < 400 && !transport_error.isEmpty();
    // The connector's own message wins. Without one, status 500 gives "HTTP 500", while status 0
    // or a 200 that was cut off gives the transport error.
    if (message.isEmpty())
        message = status > 0 && !cut_off ? QStringLiteral("HTTP %1").arg(status) : transport_error;
    if (status == 401 || status == 403)
        return {upload_error_event("reauth_required", message, status), 3};
    if (status == 404 || status == 405 || status == 501)
        return {upload_error_event("provider_unavailable", message, status), 4};
    // Status 0 is passed on as -1, which keeps the field out of the event.
    return {upload_error_event("upload_failed", message, status > 0 ? status : -1), 1};
}
