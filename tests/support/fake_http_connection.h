#pragma once

#include "recorded_request.h"
#include "scripted_reply.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class QTcpSocket;

namespace bl::test {

class fake_http_server;

// One accepted connection of fake_http_server: reads requests one after the
// other and plays the scripted reply of each, faults included.
class fake_http_connection : public QObject
{
    Q_OBJECT
public:
    fake_http_connection(fake_http_server* server, QTcpSocket* socket, int number);

    void close_now();

private:
    void on_ready_read();
    void process_buffer();
    std::optional<recorded_request> take_request();
    void play(const recorded_request& request, scripted_reply reply);
    void send_whole(const QByteArray& head, const QByteArray& body);
    void start_trickle(const QByteArray& head, const QByteArray& body, int bytes_per_second);
    void trickle_step();
    void finish_reply();
    QByteArray head_for(const scripted_reply& reply, qsizetype body_size) const;

    fake_http_server* server;
    QTcpSocket* socket;
    int number;
    QByteArray buffer;
    bool busy = false;    // a reply is being played
    bool stalled = false; // never answers again
    bool close_after = false;
    QTimer trickle_timer;
    QElapsedTimer trickle_clock;
    QByteArray trickle_data;
    qsizetype trickle_sent = 0;
    int trickle_rate = 0;
};

} // namespace bl::test
