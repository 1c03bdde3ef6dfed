/*
 * Builds the replies a fake server plays back. Both json() forms serialize compactly and end in
 * raw(), while failing() keeps the defaults and sets just the fault. The with_ methods change the
 * reply in place and return it, so calls can be chained.
 */
#include "scripted_reply.h"

#include <QJsonDocument>

namespace bl::test {

scripted_reply scripted_reply::json(const QJsonObject& object, int status)
{
    return raw(QJsonDocument(object).toJson(QJsonDocument::Compact), status, "application/json");
}

scripted_reply scripted_reply::json(const QJsonArray& array, int status)
{
    return raw(QJsonDocument(array).toJson(QJsonDocument::Compact), status, "application/json");
}

scripted_reply scripted_reply::raw(const QByteArray& body, int status, const QByteArray& content_type)
{
    scripted_reply reply;
    reply.status = status;
    reply.body = body;
    // An empty content type leaves the header out altogether.
    if (!content_type.isEmpty())
        reply.headers.append({"Content-Type", content_type});
    return reply;
}

scripted_reply scripted_reply::failing(fault mode)
{
    scripted_reply reply;
    reply.mode = mode;
    return reply;
}

scripted_reply& scripted_reply::with_header(const QByteArray& name, const QByteArray& value)
{
    // Appends without replacing: adding "Content-Type" to a json() reply leaves two such headers.
    headers.append({name, value});
    return *this;
}

scripted_reply& scripted_reply::with_fault(fault fault_mode)
{
    mode = fault_mode;
    return *this;
}

scripted_reply& scripted_reply::with_delay(int ms)
{
    // A reply has one mode, so the last call wins: with_delay(50).with_trickle(100) trickles, and
    // the 50 merely stays stored.
    mode = fault::delay;
    delay_ms = ms;
    return *this;
}

scripted_reply& scripted_reply::with_trickle(int bytes_per_second)
{
    mode = fault::trickle;
    trickle_bytes_per_second = bytes_per_second;
    return *this;
}

} // namespace bl::test
