#include "fake_http_server.h"

#include <QTcpServer>

namespace bl::test {

struct fake_http_server::route_entry
{
};

fake_http_server::fake_http_server(int, QObject* parent) : QObject(parent) {}
fake_http_server::~fake_http_server() = default;
bool fake_http_server::is_listening() const { return false; }
quint16 fake_http_server::port() const { return bound_port; }
QString fake_http_server::base_url() const { return {}; }
QUrl fake_http_server::url(const QString&) const { return {}; }
void fake_http_server::route(const QByteArray&, const QString&, const scripted_reply&) {}
void fake_http_server::route(const QByteArray&, const QString&, handler) {}
void fake_http_server::route(const QByteArray&, const QString&, const QList<scripted_reply>&) {}
void fake_http_server::set_fallback(handler) {}
void fake_http_server::clear_routes() {}
bool fake_http_server::set_refusing(bool) { return false; }
void fake_http_server::set_keep_alive(bool) {}
const QList<recorded_request>& fake_http_server::requests() const { return recorded; }
int fake_http_server::request_count() const { return 0; }
int fake_http_server::connection_count() const { return 0; }
int fake_http_server::open_connection_count() const { return 0; }
QList<qint64> fake_http_server::connection_times() const { return {}; }
QList<qint64> fake_http_server::request_times() const { return {}; }
void fake_http_server::clear_records() {}
bool fake_http_server::wait_for_requests(int, int) { return false; }
void fake_http_server::stop() {}
void fake_http_server::on_new_connection() {}
scripted_reply fake_http_server::answer_for(const recorded_request&) { return {}; }
void fake_http_server::record(const recorded_request&) {}
bool fake_http_server::listen_on(quint16) { return false; }

} // namespace bl::test
