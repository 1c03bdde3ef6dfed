/*
 * Turns failed requests into error_info records. For a reply, error_from_network_reply first has
 * parse_error_body take what it can from the body, then settles the kind from the HTTP status and
 * the network error, and fills in the caller's code where the body gave none. make_error skips the
 * parsing, for callers that already know the fields. Nothing is kept between calls.
 */
#include "nexo_error_info.h"

#include "nexo_error_code.h"
#include "nexo_tr.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vel::nexo {

namespace {

// Counted in UTF-16 units after decoding, not in bytes. It limits only raw body text, not messages
// read from JSON fields.
constexpr qsizetype max_body_message = 500;

// Details that are neither a string nor an object, including missing ones, come out as "{}", not
// as an empty text.
QString details_text(const QJsonValue& details)
{
    if (details.isString())
        return details.toString();
    return QString::fromUtf8(QJsonDocument(details.toObject()).toJson(QJsonDocument::Compact));
}

void read_error_object(const QJsonObject& error, error_info& out)
{
    out.code = error.value(QStringLiteral("code")).toString();
    out.message = error.value(QStringLiteral("message")).toString();
    out.source = error.value(QStringLiteral("source")).toString();
    out.provider = error.value(QStringLiteral("provider")).toString();
    out.details = details_text(error.value(QStringLiteral("details")));
}

void read_top_level(const QJsonObject& top, const QByteArray& body, int http_status, error_info& out)
{
    out.code = top.value(QStringLiteral("errorCode")).toString();
    out.message = top.value(QStringLiteral("message")).toString();
    // A bare "Error" tells the user nothing, so {"message":"Error","details":"Bad folder"} gives
    // "Bad folder". Without details, "Error" stays.
    if (out.message.isEmpty() || out.message == QLatin1String("Error")) {
        const QString details = top.value(QStringLiteral("details")).toString();
        if (!details.isEmpty())
            out.message = details;
    }
    if (!out.message.isEmpty())
        return;
    // Reached by bodies that are not JSON as well, since they parse to an empty object; their text
    // then becomes the message.
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        out.message = tr_client("Request failed (HTTP %1).").arg(http_status);
    else
        out.message = text.left(max_body_message);
}

} // namespace

error_info make_error(request_error kind, const QString& code, const QString& message, int http_status,
                      const QString& source)
{
    error_info e;
    e.kind = kind;
    e.code = code;
    e.message = message;
    e.http_status = http_status;
    e.source = source;
    return e;
}

error_info parse_error_body(const QByteArray& body, int http_status)
{
    error_info out;
    out.kind = request_error::api;
    out.http_status = http_status;
    const QJsonObject top = QJsonDocument::fromJson(body).object();
    const QJsonValue error = top.value(QStringLiteral("error"));
    // An empty error object counts as absent, so the top-level fields still get their chance.
    if (error.isObject() && !error.toObject().isEmpty())
        read_error_object(error.toObject(), out);
    else if (error.isString())
        out.message = error.toString();
    else
        read_top_level(top, body, http_status, out);
    return out;
}

error_info error_from_network_reply(const QByteArray& body, int http_status,
                                    QNetworkReply::NetworkError network_error, const QString& error_string,
                                    request_error default_kind, const QString& default_code)
{
    error_info error = parse_error_body(body, http_status);
    // No HTTP status means no answer to quote, so the transport's own text replaces whatever the
    // parsing put in the message.
    if (http_status <= 0) {
        error.kind = request_error::network;
        error.message = error_string;
    } else if (http_status < 400 && network_error != QNetworkReply::NoError) {
        // The status looks fine but the transfer failed, as when a 200 reply breaks off midway.
        error.kind = request_error::network;
        if (error.message.isEmpty())
            error.message = error_string;
    } else {
        error.kind = default_kind;
        // For 429 a code from the body is kept but its message is replaced, and default_code is
        // not used.
        if (http_status == 429) {
            if (error.code.isEmpty())
                error.code = error_code::nexo_rate_limited();
            error.message = tr_client("Too many requests.");
            return error;
        }
    }
    if (error.code.isEmpty())
        error.code = default_code;
    return error;
}

} // namespace vel::nexo
