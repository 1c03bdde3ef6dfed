// The account service's replies, sent by a local server to the real client:
// the first byte picks the status, the rest is the body, answering a sign-in
// and a check of the account token. Each request ends exactly once, its
// outcome follows the status and the body, and a token check either accepts
// the account or reports why not, never both.
#include "fuzz_support.h"

#include "fake_http_server.h"
#include "account/myvel_api.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

namespace {

using bl::test::fake_http_server;
using bl::test::scripted_reply;

struct service
{
    fake_http_server server{24 * 3600 * 1000};
    myvel::myvel_api api{server.base_url()};

    service()
    {
        api.set_default_retry_count(0);
        api.set_default_timeout(5000);
    }
};

service& local()
{
    static service* made = new service;
    return *made;
}

// Spins until `done` turns true; false after the time-out.
template <class Done> bool wait_for(Done done)
{
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    timer.start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Whether a request's outcome follows from the status and the body: server
// errors fail (as such or as a network error), other statuses give the body's
// JSON, unreadable JSON an invalid reply, 401 and 403 a refusal.
bool outcome_follows(myvel::api_error error, int status, const QByteArray& body)
{
    if (status > 499)
        return error == myvel::api_internal_server_error || error == myvel::api_network_error;
    QJsonParseError parse;
    QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError)
        return error == myvel::api_invalid_reply;
    return error == (status == 401 || status == 403 ? myvel::api_not_authorized : myvel::api_no_error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    if (size < 1)
        return 0;
    static const int statuses[] = {200, 201, 204, 400, 401, 403, 404, 409, 429, 500, 502, 503};
    const int status = statuses[data[0] % (sizeof statuses / sizeof *statuses)];
    const QByteArray body = bl::fuzz::bytes_of(data + 1, size - 1);
    service& s = local();
    s.server.clear_routes();
    s.server.route("*", "*", scripted_reply::raw(body, status, "application/json"));

    myvel::api_result* login = s.api.login(QStringLiteral("user@example.org"), QStringLiteral("secret"));
    BL_FUZZ_CHECK(login, QStringLiteral("no sign-in request"));
    int ends = 0;
    QObject::connect(login, &myvel::api_result::done, login, [&ends] { ++ends; });
    BL_FUZZ_CHECK(wait_for([&ends] { return ends > 0; }), QStringLiteral("the sign-in never ended"));
    QCoreApplication::processEvents();
    BL_FUZZ_CHECK(ends == 1, QString::number(ends));
    BL_FUZZ_CHECK(outcome_follows(login->error, status, body),
                  QStringLiteral("%1 for status %2").arg(int(login->error)).arg(status));
    login->deleteLater();

    int valid = 0, invalid = 0;
    const auto accepted =
        QObject::connect(&s.api, &myvel::myvel_api::auth_token_valid, [&valid] { ++valid; });
    const auto refused =
        QObject::connect(&s.api, &myvel::myvel_api::auth_token_invalid, [&invalid] { ++invalid; });
    s.api.check_auth_token(QStringLiteral("token"));
    const bool ended = wait_for([&] { return valid + invalid > 0; });
    QCoreApplication::processEvents();
    QObject::disconnect(accepted);
    QObject::disconnect(refused);
    BL_FUZZ_CHECK(ended && valid + invalid == 1,
                  QStringLiteral("%1 accepted, %2 refused").arg(valid).arg(invalid));
    BL_FUZZ_CHECK(!valid || status == 200, QString::number(status));
    return 0;
}
