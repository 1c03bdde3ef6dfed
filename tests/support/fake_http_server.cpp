/*
 * Serves scripted HTTP replies to client tests from the test's own event loop. A new socket is
 * wrapped in a fake_http_connection, and answer_for picks a reply from the routes, then the
 * fallback, then a 404. Requests given to record are kept with their arrival times and announced
 * by a signal. Stopping, refusing and moving close the listener, while bound_port keeps the port
 * last obtained, so listening can resume on it.
 */
#include "fake_http_server.h"

#include "fake_http_connection.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace bl::test {

struct fake_http_server::route_entry
{
    QByteArray method;
    QString path;
    bool prefix = false;
    handler callback;

    bool matches(const recorded_request& request) const
    {
        if (method != "*" && method != request.method)
            return false;
        const QString request_path = request.path();
        return prefix ? request_path.startsWith(path) : request_path == path;
    }
};

fake_http_server::fake_http_server(int lifetime_ms, QObject* parent)
    : fake_http_server(QHostAddress(QHostAddress::LocalHost), lifetime_ms, parent)
{
}

fake_http_server::fake_http_server(const QHostAddress& listen_address, int lifetime_ms, QObject* parent)
    : QObject(parent), address(listen_address)
{
    clock.start();
    server = new QTcpServer(this);
    connect(server, &QTcpServer::newConnection, this, &fake_http_server::on_new_connection);
    // On failure bound_port stays 0, which set_refusing takes to mean that there is no port to
    // hold.
    if (listen_on(0))
        bound_port = server->serverPort();
    lifetime.setSingleShot(true);
    connect(&lifetime, &QTimer::timeout, this, &fake_http_server::stop);
    lifetime.start(lifetime_ms);
}

fake_http_server::~fake_http_server()
{
    stop();
    qDeleteAll(routes);
}

bool fake_http_server::listen_on(quint16 wanted_port)
{
    return server->listen(address, wanted_port);
}

bool fake_http_server::is_listening() const
{
    return server->isListening();
}

quint16 fake_http_server::port() const
{
    return bound_port;
}

QString fake_http_server::base_url() const
{
    return QStringLiteral("http://%1:%2").arg(address.toString()).arg(bound_port);
}

QUrl fake_http_server::url(const QString& path_and_query) const
{
    return QUrl(base_url() + path_and_query);
}

void fake_http_server::route(const QByteArray& method, const QString& path, const scripted_reply& reply)
{
    route(method, path, [reply](const recorded_request&) { return reply; });
}

void fake_http_server::route(const QByteArray& method, const QString& path, handler callback)
{
    auto* entry = new route_entry;
    entry->method = method;
    entry->prefix = path.endsWith(QLatin1Char('*'));
    entry->path = entry->prefix ? path.chopped(1) : path;
    entry->callback = std::move(callback);
    // Newest first, because answer_for stops at the first match.
    routes.prepend(entry);
}

void fake_http_server::route(const QByteArray& method, const QString& path, const QList<scripted_reply>& replies)
{
    // Shared, so that copies of the handler advance one counter. With two replies, successive
    // requests take index 0, 1, 1 and so on; an empty list gives a default reply.
    auto next = std::make_shared<qsizetype>(0);
    route(method, path, [replies, next](const recorded_request&) {
        if (replies.isEmpty())
            return scripted_reply();
        const scripted_reply reply = replies.at(qMin(*next, replies.size() - 1));
        ++*next;
        return reply;
    });
}

void fake_http_server::set_fallback(handler callback)
{
    fallback = std::move(callback);
}

void fake_http_server::clear_routes()
{
    qDeleteAll(routes);
    routes.clear();
    fallback = nullptr;
}

bool fake_http_server::set_refusing(bool refusing)
{
    if (refusing) {
        server->close();
        // Loops over a copy, so closing a connection may change the list without upsetting the
        // loop.
        for (fake_http_connection* connection : QList<fake_http_connection*>(connections))
            connection->close_now();
        if (!port_holder && bound_port != 0) {
            port_holder = new QTcpSocket(this);
            // Without address sharing; a port still in TIME_WAIT just stays unheld.
            if (!port_holder->bind(address, bound_port, QAbstractSocket::DontShareAddress)) {
                delete port_holder;
                port_holder = nullptr;
            }
        }
        return true;
    }
    // The holder is bound without address sharing, so it must go before the server can listen on
    // that port again.
    delete port_holder;
    port_holder = nullptr;
    return server->isListening() || listen_on(bound_port);
}

void fake_http_server::set_keep_alive(bool keep)
{
    keep_alive = keep;
}

const QList<recorded_request>& fake_http_server::requests() const
{
    return recorded;
}

int fake_http_server::request_count() const
{
    return int(recorded.size());
}

int fake_http_server::connection_count() const
{
    return int(connection_clock.size());
}

int fake_http_server::open_connection_count() const
{
    return int(connections.size());
}

QList<qint64> fake_http_server::connection_times() const
{
    return connection_clock;
}

QList<qint64> fake_http_server::request_times() const
{
    return request_clock;
}

// Connections stay open and the clock runs on, so later times still count from construction. Both
// counts restart at 0, and so do the numbers given to new connections.
void fake_http_server::clear_records()
{
    recorded.clear();
    request_clock.clear();
    connection_clock.clear();
}

// Counts kept requests since the last clear_records, so n is a total and not a number of further
// requests. With recording off the count does not grow.
bool fake_http_server::wait_for_requests(int n, int timeout_ms)
{
    return QTest::qWaitFor([this, n] { return request_count() >= n; }, timeout_ms);
}

void fake_http_server::stop()
{
    lifetime.stop();
    server->close();
    for (fake_http_connection* connection : QList<fake_http_connection*>(connections))
        connection->close_now();
}

void fake_http_server::on_new_connection()
{
    // One signal can stand for several waiting connections, so the queue is emptied. The time is
    // appended first, which makes the first connection number 1.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        connection_clock.append(clock.elapsed());
        connections.append(new fake_http_connection(this, socket, int(connection_clock.size())));
    }
}

scripted_reply fake_http_server::answer_for(const recorded_request& request)
{
    for (route_entry* entry : routes)
        if (entry->matches(request))
            return entry->callback(request);
    if (fallback)
        return fallback(request);
    return scripted_reply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no route")}}, 404);
}

void fake_http_server::record(const recorded_request& request)
{
    // Both lists grow together, so an index means the same request in each. The signal comes last,
    // so its receivers already see the new count.
    if (recording) {
        recorded.append(request);
        request_clock.append(clock.elapsed());
    }
    emit request_received(request);
}

void fake_http_server::keep_running()
{
    lifetime.stop();
}

bool fake_http_server::move_to_port(quint16 wanted_port)
{
    if (wanted_port == 0 || wanted_port == bound_port)
        return wanted_port != 0;
    // Tries the port while the server still listens, so a taken port costs no interruption. The
    // probe must close before the server can have the port.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, wanted_port))
        return false;
    probe.close();
    const quint16 previous = bound_port;
    server->close();
    if (!listen_on(wanted_port)) {
        // The port was lost after the probe, so the server goes back to its old one.
        listen_on(previous);
        return false;
    }
    bound_port = server->serverPort();
    return true;
}

void fake_http_server::set_recording(bool on)
{
    recording = on;
}

} // namespace bl::test
