#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace bl::test {

// How a fake server misbehaves on one request.
enum class fault
{
    none,
    accept_then_close, // read the request, close the connection without an answer
    stall,             // read the request, never answer; the connection stays open
    trickle,           // send the head at once, the body at trickle_bytes_per_second
    delay,             // wait delay_ms, then answer normally
    malformed_body,    // answer with the body cut in half (never valid JSON)
};

// What a fake server answers to one request.
struct scripted_reply
{
    int status = 200;
    QByteArray reason; // empty: the usual text for the status
    QList<QPair<QByteArray, QByteArray>> headers; // an empty "Content-Length" sends none
    QByteArray body;
    fault mode = fault::none;
    int delay_ms = 0;
    int trickle_bytes_per_second = 1024;

    static scripted_reply json(const QJsonObject& object, int status = 200);
    static scripted_reply json(const QJsonArray& array, int status = 200);
    static scripted_reply raw(const QByteArray& body, int status = 200,
                              const QByteArray& content_type = "application/octet-stream");
    static scripted_reply failing(fault mode);

    scripted_reply& with_header(const QByteArray& name, const QByteArray& value);
    scripted_reply& with_fault(fault mode);
    scripted_reply& with_delay(int ms);              // also sets fault::delay
    scripted_reply& with_trickle(int bytes_per_second); // also sets fault::trickle
};

} // namespace bl::test
