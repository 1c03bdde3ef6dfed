#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace vel::network_request {

// A JSON reply larger than this is not a reply of any of our services.
constexpr qint64 default_max_body_bytes = 8 * 1024 * 1024;
// A transfer in which nothing moves for this long is given up. Generous: an
// AI model may think for minutes before the relay answers.
constexpr int default_idle_timeout_ms = 600000;

// How one request is sent, beyond method, URL, body and headers. The forms
// that take only a time-out and a retry budget use the defaults below.
struct request_options {
    // Stall watch (vel::reply_timeout) in ms; -1 none.
    int timeout_ms = -1;
    // Automatic retries after a refused or dropped connection or a stall; -1 unlimited.
    int retries = 0;
    // An attempt in which no byte moves either way for this long ends with
    // QNetworkReply::TimeoutError; 0 or less: never.
    int idle_timeout_ms = default_idle_timeout_ms;
    // A reply body past this size ends the attempt with QNetworkReply::ProtocolFailure.
    qint64 max_body_bytes = default_max_body_bytes;
    // False: a 3xx reply is handed back as it is. True: it is followed while
    // every hop keeps the rules (request_rules.h).
    bool follow_redirects = true;
    // The Accept header unless the caller's headers name one; empty sends none.
    QByteArray accept = "application/json";
    // Sent in place of the body when set; not owned, open for reading, alive
    // until `finished`. A sequential device is never sent twice, so such a
    // request gets no automatic retry.
    QIODevice* body_device = nullptr;
};

} // namespace vel::network_request
