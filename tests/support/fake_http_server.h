#pragma once

#include "recorded_request.h"
#include "scripted_reply.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace bl::test {

class fake_http_connection;

// A small HTTP/1.1 server on 127.0.0.1 with a port chosen by the OS, for
// client tests. Answers each request from its routes (or the catch-all
// handler; 404 when neither matches), injects faults, and records every
// request and connection. It stops by itself after its lifetime.
//
//   fake_http_server server;
//   server.route("POST", "/v1/generate", scripted_reply::json({{"ok", true}}));
//   ... client sends to server.url("/v1/generate") ...
//   QTRY_COMPARE(server.request_count(), 1);
class fake_http_server : public QObject
{
    Q_OBJECT
public:
    using handler = std::function<scripted_reply(const recorded_request& request)>;

    explicit fake_http_server(int lifetime_ms = 120000, QObject* parent = nullptr);
    // On another loopback address, such as 127.0.0.2: another origin on this computer.
    explicit fake_http_server(const QHostAddress& address, int lifetime_ms = 120000, QObject* parent = nullptr);
    ~fake_http_server() override;

    // False when no port could be had (the constructor already tried).
    bool is_listening() const;
    quint16 port() const;
    QString base_url() const;            // "http://<address>:<port>", 127.0.0.1 unless given
    QUrl url(const QString& path_and_query = QString()) const;

    // Routes match the method (exactly, "*" for any) and the path without the
    // query (exactly; a path ending in "*" matches as a prefix). The newest
    // matching route wins.
    void route(const QByteArray& method, const QString& path, const scripted_reply& reply);
    void route(const QByteArray& method, const QString& path, handler callback);
    // Answers in turn; the last one repeats.
    void route(const QByteArray& method, const QString& path, const QList<scripted_reply>& replies);
    // Called for requests that no route matches.
    void set_fallback(handler callback);
    void clear_routes();

    // Refuse: stop listening and close the open connections, keeping the
    // port, so that new connections are refused; false resumes listening
    // on the same port (returns false if it is taken meanwhile).
    bool set_refusing(bool refusing);
    // Answer with "Connection: close" and close after each reply.
    void set_keep_alive(bool keep_alive);

    const QList<recorded_request>& requests() const;
    int request_count() const;
    int connection_count() const;        // connections accepted so far
    int open_connection_count() const;
    // Milliseconds since the server started, for each accepted connection
    // and for each complete request.
    QList<qint64> connection_times() const;
    QList<qint64> request_times() const;
    void clear_records();

    // Spins the event loop until n requests have arrived or timeout_ms passed.
    bool wait_for_requests(int n, int timeout_ms = 10000);

    // Closes every connection and stops listening. Called at the end of the
    // lifetime and by the destructor.
    void stop();
    // Serves until stopped, past the lifetime given at construction (for the local demo services).
    void keep_running();
    // Moves to that port when it is free (a service that keeps its address across restarts);
    // false leaves it where it was.
    bool move_to_port(quint16 wanted_port);
    // Off: requests are still announced but not kept (a long-running service would only grow).
    void set_recording(bool on);

signals:
    void request_received(const bl::test::recorded_request& request);

private:
    friend class fake_http_connection;
    struct route_entry;

    void on_new_connection();
    scripted_reply answer_for(const recorded_request& request);
    void record(const recorded_request& request);
    bool listen_on(quint16 port);

    QHostAddress address;
    QTcpServer* server = nullptr;
    // While refusing: the port stays bound (not listening), so connections are
    // still refused but no other server can be given the port meanwhile.
    QTcpSocket* port_holder = nullptr;
    QTimer lifetime;
    QElapsedTimer clock;
    quint16 bound_port = 0;
    bool keep_alive = true;
    bool recording = true;
    QList<route_entry*> routes;
    handler fallback;
    QList<recorded_request> recorded;
    QList<qint64> request_clock;
    QList<qint64> connection_clock;
    QList<fake_http_connection*> connections;
};

} // namespace bl::test
