/*
 * Checks the URL, origin, redirect and header rules by calling plain functions and comparing their
 * answers. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name
 * once per row, with QFETCH reading the columns by name. The rules for sending and for redirects
 * answer with a refusal text, and an empty text means allowed. The tests therefore check both the
 * decision and what the text gives away.
 */
#include "bl_test_main.h"

#include "vel/net/request_rules.h"

using namespace vel::network_request;

// The rules of every request, without a network: which URLs may be sent to,
// what counts as one origin, and which redirects a request may follow.
class test_request_rules : public QObject
{
    Q_OBJECT
private slots:
    void urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://relay.example/v1" << true;
        QTest::newRow("HTTPS in capitals") << "HTTPS://relay.example/v1" << true;
        // Plain http passes when the host is the machine itself: any of the loopback forms here,
        // with or without capitals in the name.
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("http to 127.0.0.2") << "http://127.0.0.2:8080/x" << true;
        QTest::newRow("http to ::1") << "http://[::1]:8080/x" << true;
        QTest::newRow("http to localhost") << "http://LocalHost:8080/x" << true;
        QTest::newRow("http elsewhere") << "http://relay.example/x" << false;
        QTest::newRow("http to a name under localhost") << "http://evil.localhost/x" << false;
        // A check that only looked for 127. at the start would let this through, though it is a
        // DNS name and not an address.
        QTest::newRow("http to a name starting with 127") << "http://127.0.0.1.example/x" << false;
        QTest::newRow("http to a LAN address") << "http://10.0.0.5/x" << false;
        QTest::newRow("http without a host") << "http:///x" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // QUrl reads this as a relative path, with neither a scheme nor a host to judge.
        QTest::newRow("no scheme") << "relay.example/x" << false;
    }

    void urls()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        const QString refusal = refusal_for(QUrl(url));
        QCOMPARE(refusal.isEmpty(), allowed);
        if (!allowed) {
            QVERIFY2(refusal.startsWith("Refused to send a request"), qPrintable(refusal));
            // The path must stay out of the text; it is /x in the refused rows, apart from the
            // file one.
            QVERIFY(!refusal.contains("/x"));
        }
    }

    void origins_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("paths differ") << "https://h.example/a?x=1" << "https://h.example/b" << true;
        // Port 443 is what https means when no port is written, so the default has to be filled in
        // before ports are compared.
        QTest::newRow("default port written out") << "https://h.example/a" << "https://h.example:443/b" << true;
        QTest::newRow("host case") << "https://H.example/a" << "https://h.EXAMPLE/a" << true;
        QTest::newRow("other port") << "https://h.example/a" << "https://h.example:8443/a" << false;
        QTest::newRow("other scheme") << "http://127.0.0.1/a" << "https://127.0.0.1/a" << false;
        // Both hosts are loopback and may be sent to, yet they are two origins.
        QTest::newRow("other loopback address") << "http://127.0.0.1:80/a" << "http://127.0.0.2:80/a" << false;
        QTest::newRow("other host") << "https://h.example/a" << "https://h.example.evil/a" << false;
    }

    void origins()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(same_origin(QUrl(a), QUrl(b)), same);
        // Asked again with the sides swapped, since the answer must not depend on the order.
        QCOMPARE(same_origin(QUrl(b), QUrl(a)), same);
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<bool>("followed");
        const QString from = "https://h.example/start?state=s3cret";
        QTest::newRow("same origin with credentials") << "https://h.example/next" << true << true;
        // This row and the next share one target, so the credentials flag alone turns the answer
        // from refused to followed.
        QTest::newRow("another origin with credentials") << "https://cdn.example/next" << true << false;
        QTest::newRow("another origin without") << "https://cdn.example/next" << false << true;
        // Leaving https for plain http is refused even when no credentials travel along.
        QTest::newRow("down to plain http without") << "http://h.example/next" << false << false;
        QTest::newRow("to a file") << "file:///etc/passwd" << false << false;
    }

    void redirects()
    {
        QFETCH(QString, to);
        QFETCH(bool, credentials);
        QFETCH(bool, followed);
        const QString refusal = redirect_refusal(QUrl("https://h.example/start?state=s3cret"), QUrl(to), credentials);
        QCOMPARE(refusal.isEmpty(), followed);
        // Only origins are named: a path or query may hold a secret.
        QVERIFY(!refusal.contains("s3cret") && !refusal.contains("/next"));
        // The source origin is named with its port, 443, although the URL passed in has none.
        if (!followed)
            QVERIFY2(refusal.startsWith("Refused to follow a redirect from https://h.example:443"), qPrintable(refusal));
    }

    void credential_headers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("credential");
        QTest::newRow("Authorization") << "Authorization" << true;
        // A longer name that contains authorization counts as well, not just the standard header.
        QTest::newRow("provider-authorization") << "provider-authorization" << true;
        QTest::newRow("Authentication-Token") << "Authentication-Token" << true;
        QTest::newRow("Cookie") << "Cookie" << true;
        QTest::newRow("X-API-TOKEN") << "X-API-TOKEN" << true;
        QTest::newRow("Accept") << "Accept" << false;
        QTest::newRow("Cache-Control") << "Cache-Control" << false;
    }

    void credential_headers()
    {
        QFETCH(QString, name);
        QFETCH(bool, credential);
        QCOMPARE(is_credential_header(name), credential);
    }
};

BL_TEST_GUILESS_MAIN(test_request_rules)
#include "test_request_rules.moc"
