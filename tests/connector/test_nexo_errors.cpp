/*
 * Checks how a failed HTTP answer turns into an error value. parse_error_body sees only the body
 * and the status, while error_from_network_reply also weighs the network error, the reply's own
 * text and the kind and code its caller supplies. Both take plain values, so no server or client
 * is involved. Each table function fills rows of inputs and expected results, and the method of
 * the same name without the suffix runs once per row.
 */
#include "bl_test_main.h"
#include "connector/nexo_error_code.h"
#include "connector/nexo_error_info.h"

#include <QTest>

using vel::nexo::request_error;

// The Q_OBJECT class sits in a source file, so the .moc include at the end must stay, or its
// meta-object code is not built in.
class test_nexo_errors : public QObject {
    Q_OBJECT

private slots:
    void body_precedence_data();
    void body_precedence();
    void reply_mapping_data();
    void reply_mapping();
    void long_plain_body_is_cut();
};

// Taken together the rows fix an order: an error object or string first, then the top-level code
// and message, then details, then the raw body, then a generic text.
void test_nexo_errors::body_precedence_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");

    QTest::newRow("error object with details object")
        << QByteArray(R"({"error":{"code":"bad-folder","message":"No folder.","source":"dam","provider":"p1",)"
                      R"("details":{"id":"f1"}},"message":"top"})")
        << 400 << "bad-folder" << "No folder." << R"({"id":"f1"})";
    // A code alone is enough for the error object to count. The message then stays empty instead
    // of falling back to the raw body, and the absent details read as "{}".
    QTest::newRow("error object with only a code") << QByteArray(R"({"error":{"code":"x"}})") << 400 << "x" << ""
                                                   << "{}";
    QTest::newRow("error object with details string")
        << QByteArray(R"({"error":{"code":"x","details":"why"}})") << 400 << "x" << "" << "why";
    // An array is neither an object nor a string, so it gives the same "{}" as absent details.
    QTest::newRow("error object with details array")
        << QByteArray(R"({"error":{"code":"x","details":[1]}})") << 400 << "x" << "" << "{}";
    // The sources are not mixed: the top-level code "c" is ignored and the code stays empty.
    QTest::newRow("error string wins over top level")
        << QByteArray(R"({"error":"Gone away","errorCode":"c","message":"m"})") << 400 << "" << "Gone away" << "";
    QTest::newRow("empty error object falls through to top level")
        << QByteArray(R"({"error":{},"errorCode":"c","message":"m"})") << 400 << "c" << "m" << "";
    // The exact word "Error" says nothing useful, so the details text moves into the message and
    // the details end up empty, not repeated.
    QTest::newRow("message Error gives way to details")
        << QByteArray(R"({"errorCode":"c","message":"Error","details":"Disk full"})") << 500 << "c" << "Disk full"
        << "";
    // The comparison is case-sensitive: "error" is kept as the message.
    QTest::newRow("lower-case error stays")
        << QByteArray(R"({"errorCode":"c","message":"error","details":"Disk full"})") << 500 << "c" << "error" << "";
    QTest::newRow("missing message takes details")
        << QByteArray(R"({"details":"Only details"})") << 500 << "" << "Only details" << "";
    QTest::newRow("json without any text takes the raw body")
        << QByteArray(R"({"other":1})") << 500 << "" << R"({"other":1})" << "";
    QTest::newRow("plain text body trimmed") << QByteArray("  Bad gateway \n") << 502 << "" << "Bad gateway" << "";
    QTest::newRow("empty body gives the generic text") << QByteArray() << 502 << "" << "Request failed (HTTP 502)."
                                                       << "";
    // Trimming comes before the emptiness check, so white space counts as no body.
    QTest::newRow("white space body gives the generic text") << QByteArray(" \n ") << 503 << ""
                                                             << "Request failed (HTTP 503)." << "";
}

void test_nexo_errors::body_precedence()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const auto e = vel::nexo::parse_error_body(body, status);
    QCOMPARE(e.kind, request_error::api);
    QCOMPARE(e.http_status, status);
    QTEST(e.code, "code");
    QTEST(e.message, "message");
    QTEST(e.details, "details");
    // Source and provider have no columns, so they are checked just for the row whose body sets
    // them. The text here must match that row's name, or these checks no longer run.
    if (QByteArray(QTest::currentDataTag()) == "error object with details object") {
        QCOMPARE(e.source, QStringLiteral("dam"));
        QCOMPARE(e.provider, QStringLiteral("p1"));
    }
}

// A status of 400 or more gives the caller's kind. Status 0, or a lower status with a network
// error, gives the network kind whatever the caller passed.
void test_nexo_errors::reply_mapping_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("network_error");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // The columns hold int, so enum values are converted here and the network error is cast back
    // in reply_mapping.
    const int refused = QNetworkReply::ConnectionRefusedError;
    const int http = QNetworkReply::ContentNotFoundError;
    const int session = int(request_error::nexo_session);
    // With status 0 the reply text beats the body's message, yet the body's code is still kept.
    QTest::newRow("no answer: network kind and the reply text")
        << QByteArray(R"({"error":{"code":"body-code","message":"body text"}})") << 0 << refused
        << int(request_error::network) << "body-code" << "Connection refused";
    QTest::newRow("no answer and no body") << QByteArray() << 0 << refused << int(request_error::network)
                                           << "default-code" << "Connection refused";
    QTest::newRow("below 400 with network error keeps the body message")
        << QByteArray(R"({"message":"half"})") << 200 << int(QNetworkReply::RemoteHostClosedError)
        << int(request_error::network) << "default-code" << "half";
    // The reply text is the same fixed string for every row, which is why a cancelled operation
    // reads "Connection refused" here.
    QTest::newRow("below 400 with network error and no body takes the reply text")
        << QByteArray() << 200 << int(QNetworkReply::OperationCanceledError) << int(request_error::network)
        << "default-code" << "Connection refused";
    // For 429 the message is fixed and "slow down" is dropped. The rate limit code fills in for a
    // missing one, ahead of the caller's default code.
    QTest::newRow("429 without code") << QByteArray(R"({"message":"slow down"})") << 429
                                      << int(QNetworkReply::UnknownContentError) << session << "nexo-rate-limited"
                                      << "Too many requests.";
    QTest::newRow("429 keeps the service's code")
        << QByteArray(R"({"error":{"code":"quota","message":"q"}})") << 429 << int(QNetworkReply::UnknownContentError)
        << session << "quota" << "Too many requests.";
    QTest::newRow("404 keeps the service's code with the caller's kind")
        << QByteArray(R"({"error":{"code":"nexo-access-token-invalid","message":"no"}})") << 404 << http << session
        << "nexo-access-token-invalid" << "no";
    QTest::newRow("500 without code takes the default code")
        << QByteArray("oops") << 500 << int(QNetworkReply::InternalServerError) << session << "default-code"
        << "oops";
}

void test_nexo_errors::reply_mapping()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, network_error);
    QFETCH(int, kind);
    const auto e = vel::nexo::error_from_network_reply(body, status, QNetworkReply::NetworkError(network_error),
                                                       QStringLiteral("Connection refused"),
                                                       request_error::nexo_session, QStringLiteral("default-code"));
    QCOMPARE(int(e.kind), kind);
    QCOMPARE(e.http_status, status);
    QTEST(e.code, "code");
    QTEST(e.message, "message");
}

void test_nexo_errors::long_plain_body_is_cut()
{
    // The cut at 500 falls inside the second run: 450 a's and 50 b's remain of 600 characters. Two
    // letters show that the start is kept, which one repeated letter could not.
    const QByteArray body = QByteArray(450, 'a') + QByteArray(150, 'b');
    const auto e = vel::nexo::parse_error_body(body, 500);
    QCOMPARE(e.message.size(), 500);
    QCOMPARE(e.message, QString::fromLatin1(body.left(500)));
}

BL_TEST_GUILESS_MAIN(test_nexo_errors)
#include "test_nexo_errors.moc"
