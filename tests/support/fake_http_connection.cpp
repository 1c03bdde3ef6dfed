/*
 * Plays the server side of HTTP on one socket. Arriving bytes collect in buffer, take_request()
 * cuts complete requests off its front, and the server records each one and supplies the reply
 * that play() sends or spoils. busy holds back the next request until finish_reply() ends the
 * current one, so replies keep the order of their requests; stalled stops the processing
 * altogether. Delayed and trickled replies finish later from timers, and the object deletes itself
 * once the socket disconnects.
 */
#include "fake_http_connection.h"

#include "fake_http_server.h"

#include <QTcpSocket>

namespace bl::test {

namespace {

QByteArray reason_for(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool has_header(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Decodes a chunked body; nullopt while it is incomplete. `used` gets the
// bytes the body took in `data`.
std::optional<QByteArray> dechunk(const QByteArray& data, qsizetype& used)
{
    // Decoding starts over on every call, because the caller passes all the bytes after the head
    // again. For "4\r\nWiki\r\n0\r\n\r\n" the body is "Wiki" and used is 14: 3 for the size line,
    // 6 for the data with its line end, 5 for the end.
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype line_end = data.indexOf("\r\n", at);
        if (line_end < 0)
            return std::nullopt;
        bool ok = false;
        // Chunk sizes are hexadecimal, and whatever follows a semicolon is an extension that is
        // dropped.
        const qsizetype size = data.mid(at, line_end - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        at = line_end + 2;
        if (size == 0) {
            const qsizetype trailer_end = data.indexOf("\r\n", at);
            if (trailer_end < 0)
                return std::nullopt;
            used = trailer_end + 2;
            return body;
        }
        // The extra 2 is the line end behind the chunk's data, which has to be there before the
        // chunk is taken.
        if (data.size() < at + size + 2)
            return std::nullopt;
        body += data.mid(at, size);
        at += size + 2;
    }
}

} // namespace

fake_http_connection::fake_http_connection(fake_http_server* owner, QTcpSocket* tcp_socket, int connection_number)
    : QObject(owner), server(owner), socket(tcp_socket), number(connection_number)
{
    // The socket becomes a child of the connection and is destroyed with it.
    socket->setParent(this);
    trickle_timer.setInterval(20);
    connect(&trickle_timer, &QTimer::timeout, this, &fake_http_connection::trickle_step);
    connect(socket, &QTcpSocket::readyRead, this, &fake_http_connection::on_ready_read);
    // The connection leaves the server's list before it goes away, so no dangling pointer stays
    // there. Deletion is deferred because this runs inside a signal of the socket, which is its
    // own child.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        trickle_timer.stop();
        server->connections.removeAll(this);
        deleteLater();
    });
}

// abort() drops unsent data, unlike disconnectFromHost(), which first lets written bytes go out.
// It can run the disconnected handler at once and so change server->connections during the call.
void fake_http_connection::close_now()
{
    trickle_timer.stop();
    socket->abort();
}

void fake_http_connection::on_ready_read()
{
    buffer += socket->readAll();
    process_buffer();
}

void fake_http_connection::process_buffer()
{
    // A reply sent at once clears busy before play() returns, so several requests that arrived
    // together are answered without waiting for another readyRead.
    while (!busy && !stalled) {
        std::optional<recorded_request> request = take_request();
        if (!request)
            return;
        server->record(*request);
        play(*request, server->answer_for(*request));
    }
}

// The buffer is left untouched until head and body are both complete, so an early nullopt costs
// nothing: the next readyRead parses from the start again.
std::optional<recorded_request> fake_http_connection::take_request()
{
    const qsizetype head_end = buffer.indexOf("\r\n\r\n");
    if (head_end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(head_end).split('\n');
    recorded_request request;
    request.connection = number;
    request.request_line = lines.first().trimmed();
    // value() gives an empty string for a missing part, so a short request line does not index out
    // of range.
    const QList<QByteArray> parts = request.request_line.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    request.version = parts.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray rest = buffer.mid(head_end + 4);
    qsizetype used = 0;
    // Chunked coding takes precedence over a Content-Length. With neither header the length
    // converts to 0 and the request has no body.
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        std::optional<QByteArray> body = dechunk(rest, used);
        if (!body)
            return std::nullopt;
        request.body = *body;
    } else {
        used = request.header("Content-Length").toLongLong();
        if (rest.size() < used)
            return std::nullopt;
        request.body = rest.left(used);
    }
    // The 4 is the blank line after the head. Bytes beyond the body belong to the next request and
    // stay in the buffer.
    buffer.remove(0, head_end + 4 + used);
    return request;
}

QByteArray fake_http_connection::head_for(const scripted_reply& reply, qsizetype body_size) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                    + (reply.reason.isEmpty() ? reason_for(reply.status) : reply.reason) + "\r\n";
    // An empty Content-Length asks for none at all, as a chunked body has.
    for (const auto& [name, value] : reply.headers)
        if (!value.isEmpty() || name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            head += name + ": " + value + "\r\n";
    if (!has_header(reply.headers, "Content-Length"))
        head += "Content-Length: " + QByteArray::number(body_size) + "\r\n";
    // close_after has to be set before this runs, which is why play() works it out first. A
    // Connection header in the reply replaces the text sent here but does not change close_after.
    if (!has_header(reply.headers, "Connection"))
        head += close_after ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    return head + "\r\n";
}

void fake_http_connection::play(const recorded_request& request, scripted_reply reply)
{
    close_after = !server->keep_alive || request.header("Connection").toLower() == "close";
    // The body is halved before the head is built, so Content-Length matches what is sent and the
    // content alone is broken. The 7 bytes {"a":1} become the 3 bytes {"a.
    if (reply.mode == fault::malformed_body)
        reply.body = reply.body.size() >= 2 ? reply.body.left(reply.body.size() / 2) : QByteArray("{\"ok\":");
    const QByteArray body = request.method == "HEAD" ? QByteArray() : reply.body;
    // The length comes from reply.body, not body, so a HEAD reply announces the size a GET would
    // have had.
    const QByteArray head = head_for(reply, reply.body.size());
    busy = true;
    switch (reply.mode) {
    // Nothing is written, and busy stays set, so no further request is taken while the socket
    // closes.
    case fault::accept_then_close:
        socket->disconnectFromHost();
        return;
    case fault::stall:
        stalled = true;
        return;
    case fault::trickle:
        start_trickle(head, body, reply.trickle_bytes_per_second);
        return;
    case fault::delay:
        // Passing this as the context cancels the call if the connection is destroyed during the
        // delay; head and body are captured as copies.
        QTimer::singleShot(reply.delay_ms, this, [this, head, body] { send_whole(head, body); });
        return;
    case fault::none:
    case fault::malformed_body:
        send_whole(head, body);
        return;
    }
}

void fake_http_connection::send_whole(const QByteArray& head, const QByteArray& body)
{
    socket->write(head + body);
    finish_reply();
}

void fake_http_connection::start_trickle(const QByteArray& head, const QByteArray& body, int bytes_per_second)
{
    socket->write(head);
    trickle_data = body;
    trickle_sent = 0;
    // A rate of 0 or less would never make a byte due, and the reply would never finish.
    trickle_rate = qMax(1, bytes_per_second);
    trickle_clock.start();
    trickle_timer.start();
}

// At 1000 bytes per second a tick at 20 ms sends 20 bytes, and a late one at 70 ms sends the 50
// still owed. At 10 bytes per second the division gives 0 until 100 ms have passed, so the first
// ticks send nothing.
void fake_http_connection::trickle_step()
{
    // Sends what is due by the clock, so a late timer does not slow the rate.
    const qsizetype due = qMin<qsizetype>(trickle_data.size(), trickle_clock.elapsed() * trickle_rate / 1000);
    if (due > trickle_sent) {
        socket->write(trickle_data.mid(trickle_sent, due - trickle_sent));
        trickle_sent = due;
    }
    if (trickle_sent >= trickle_data.size()) {
        // The timer stops before finish_reply(), since that may start the next buffered request,
        // whose own trickled reply would need the timer running. An empty body ends here on the
        // first tick.
        trickle_timer.stop();
        finish_reply();
    }
}

void fake_http_connection::finish_reply()
{
    // busy must be cleared before process_buffer(), whose loop would otherwise not run. The call
    // is needed because requests that came in during the reply are already in buffer and may bring
    // no new readyRead.
    busy = false;
    if (close_after) {
        socket->disconnectFromHost();
        return;
    }
    process_buffer();
}

} // namespace bl::test
