/*
 * Follows a download from the asset's URL to its bytes or its error, with one fake server as the
 * connector and a second one as the DAM on another origin. The URL's class decides about tokens
 * and signature, placeholders in it are turned into headers or credentials, and redirects,
 * timeouts and size bounds apply to the transfer. Each test starts from init(), fetches through
 * fetch() and watches the handle. A recurring point is what must not be sent, so many tests read
 * the servers' recorded requests as well as the handle.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "connector/nexo_error_code.h"
#include "connector/nexo_media_url.h"
#include "nexo_test_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <limits>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::media_url_class;
using vel::nexo::request_error;

namespace {

// A provider access token whose payload carries the DAM credential.
QString token_with_credential(const QString& credential)
{
    // A null credential leaves the key out, while an empty one writes it with an empty value. Both
    // count as missing later, but they take different ways there.
    const QJsonObject payload = credential.isNull() ? QJsonObject{} : QJsonObject{{"payload", credential}};
    // The token has the three dotted parts of a JWT. Only the middle part is real, in base64url
    // without padding; the first and last are fillers.
    return "h." + QString::fromLatin1(QJsonDocument(payload).toJson(QJsonDocument::Compact)
                                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
         + ".s";
}

QString headers_text(const QMap<QString, QString>& headers)
{
    // QMap iterates in key order, so the text does not depend on the order in which the headers
    // were set.
    QStringList parts;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        parts << it.key() + "=" + it.value();
    return parts.join("|");
}

} // namespace

// The test columns store their values in QVariant, which has to know the enum.
Q_DECLARE_METATYPE(media_url_class)

class test_nexo_downloads : public QObject {
    Q_OBJECT

private slots:
    void init();
    void url_classes_data();
    void url_classes();
    void placeholders_data();
    void placeholders();
    void connector_media_url_gets_both_tokens();
    void thumbnail_and_foreign_urls_lose_the_signature();
    void cross_host_redirect_drops_connector_headers();
    void redirect_limit_data();
    void redirect_limit();
    void stall_times_out_data();
    void stall_times_out();
    void credential_placeholder_on_the_wire();
    void missing_credential_sends_nothing();
    void credential_with_line_break_sends_nothing();
    void refused_urls_send_nothing_data();
    void refused_urls_send_nothing();
    void redirect_targets_get_no_credential_data();
    void redirect_targets_get_no_credential();
    void foreign_host_cannot_drop_a_connection();
    void connector_media_url_refreshes_then_drops();
    void oversized_body_fails_data();
    void oversized_body_fails();
    void huge_listed_size_keeps_the_cap();
    void cancel_before_and_during_transfer();
    void empty_urls_and_empty_bodies();
    void credentials_stay_out_of_logs_and_errors();

private:
    QPointer<handle> fetch(const QString& url, qint64 listed_size = 0);
    QString media(const QString& path) const { return nexo->base_url() + path; }

    // Both servers are declared before the client, so the client is destroyed first and no
    // transfer outlives its server.
    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<fake_http_server> dam;
    std::unique_ptr<client> c;
    QString connection;
};

void test_nexo_downloads::init()
{
    c.reset();
    nexo = std::make_unique<fake_connector>();
    // The DAM's own server is another origin: another loopback address.
    dam = std::make_unique<fake_http_server>(QHostAddress("127.0.0.2"));
    c = std::make_unique<client>();
    sign_in(*c, *nexo);
    connection = connect_damsel(*c, *nexo);
    // This route asks for both tokens, so a successful download from it also proves that they were
    // sent.
    nexo->on("/assets/*", fake_connector::auth::nexo_and_provider,
             [](const recorded_request&) { return scripted_reply::raw("image-bytes", 200, "image/jpeg"); });
    // The DAM answers any method and path and checks no token; the tests look at its recorded
    // requests for that.
    dam->route("*", "/*", scripted_reply::raw("dam-bytes", 200, "image/jpeg"));
}

QPointer<handle> test_nexo_downloads::fetch(const QString& url, qint64 listed_size)
{
    // Only the URL and the listed size matter for a download, so the other fields keep their
    // defaults. The member connection is read at call time, and tests that open another session
    // replace it first.
    vel::nexo::asset asset;
    asset.download_url = url;
    asset.file_size = listed_size;
    return c->download(connection, asset);
}

void test_nexo_downloads::url_classes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<media_url_class>("expected");
    const auto download = media_url_class::media_download;
    const auto other = media_url_class::other;
    QTest::newRow("download") << "https://nexo.example/api/v1/assets/download/a1?x=1" << download;
    // The path is compared as a prefix without regard to segment ends, so "downloadable" counts as
    // well.
    QTest::newRow("download with more letters") << "https://nexo.example/api/v1/assets/downloadable" << download;
    QTest::newRow("thumbnail") << "https://nexo.example/api/v1/assets/thumbnail/a1" << media_url_class::media_thumbnail;
    // Host case and the default port make no difference, but another port, scheme or path case
    // makes the URL foreign, and foreign URLs get no connector tokens.
    QTest::newRow("host case ignored") << "https://NEXO.example/api/v1/assets/download" << download;
    QTest::newRow("explicit 443") << "https://nexo.example:443/api/v1/assets/download" << download;
    QTest::newRow("port 8443") << "https://nexo.example:8443/api/v1/assets/download" << other;
    QTest::newRow("path case differs") << "https://nexo.example/API/v1/assets/download" << other;
    QTest::newRow("other scheme") << "http://nexo.example/api/v1/assets/download" << other;
    QTest::newRow("other host") << "https://dam.example/api/v1/assets/download" << other;
    QTest::newRow("other connector path") << "https://nexo.example/api/v1/assets/folder/x" << other;
}

void test_nexo_downloads::url_classes()
{
    QFETCH(QString, url);
    // The trailing slashes are part of the test: the base has to match with or without them. No
    // request is sent, so the unreachable host does not matter.
    nexo_access::details(*c).base_url = "https://nexo.example/api/v1//";
    QTEST(nexo_access::details(*c).media.classify_media_url(url), "expected");
}

void test_nexo_downloads::placeholders_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("credential");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("missing");
    const QString none; // null: the token has no "payload"
    const QString d = "https://d.example/f";
    // The placeholder goes together with its "&", which leaves "?v=1"; the credential moves into
    // the header.
    QTest::newRow("bearer header") << d + "?$AUTH_HEADER_PAYLOAD_BEARER$&v=1" << "c1" << d + "?v=1"
                                   << "Authorization=Bearer c1" << false << false;
    // Both placeholders set the same header, and the API token form wins although it comes second
    // here. A placeholder outside the query is removed too, as is the "?" left behind.
    QTest::newRow("api token wins") << d + "$AUTH_HEADER_PAYLOAD_BEARER$?$AUTH_HEADER_PAYLOAD_APITOKEN$" << "c1" << d
                                    << "Authorization=apiToken c1" << false << false;
    // The credential is percent-encoded at each place it is inserted: "a b+c" becomes a%20b%2Bc. A
    // raw plus could be read as a space.
    QTest::newRow("credential in the url") << d + "?t=$AUTH_PAYLOAD$&u=$AUTH_PAYLOAD$" << "a b+c"
                                           << d + "?t=a%20b%2Bc&u=a%20b%2Bc" << "" << false << false;
    QTest::newRow("bearer in the url") << d + "?t=$AUTH_PAYLOAD_BEARER$" << "c1" << d + "?t=Bearer%20c1" << ""
                                       << false << false;
    // These markers add no header and need no credential, so the token without one does not make
    // the result incomplete.
    QTest::newRow("markers only removed") << d + "?$NO_AUTH$&a=1&$FORCE_DOWNLOAD$" << none << d + "?a=1" << ""
                                          << false << false;
    QTest::newRow("query of placeholders only") << d + "?$NO_AUTH$" << none << d << "" << false << false;
    // Empty items and one that is just "=" are dropped when the query is put together again.
    QTest::newRow("empty items and lone =") << d + "?a=1&&=&b=2" << none << d + "?a=1&b=2" << "" << false << false;
    QTest::newRow("no cache") << d + "?$NO_CACHE$" << none << d << "Cache-Control=no-cache" << false << false;
    // Name and value are decoded separately: X%2DKey gives X-Key and a%20b gives "a b".
    QTest::newRow("static header decoded") << d + "?$HEADER_VALUE_STATIC_ENCODED_X%2DKey=a%20b$" << none << d
                                           << "X-Key=a b" << false << false;
    // Decoded, this is an object with Cache-Control "max-age=0" and X-A "1". The first name
    // collides with the header that $NO_CACHE$ sets, which lets the following rows show who wins.
    const QString json = "&headers=%7B%22Cache-Control%22%3A%22max-age%3D0%22%2C%22X-A%22%3A%221%22%7D";
    // With replace the earlier no-cache header is thrown away, and the flag tells the caller that
    // these headers stand in for its own.
    QTest::newRow("request headers replace") << d + "?$NO_CACHE$&$REQUEST_HEADERS$" + json + "&type=replace" << none
                                             << d << "Cache-Control=max-age=0|X-A=1" << true << false;
    // With overwrite the header set earlier survives and only X-A is added.
    QTest::newRow("request headers overwrite") << d + "?$NO_CACHE$&$REQUEST_HEADERS$" + json + "&type=overwrite"
                                               << none << d << "Cache-Control=no-cache|X-A=1" << false << false;
    // Without a type the request's own value wins, so Cache-Control becomes max-age=0.
    QTest::newRow("request headers merge") << d + "?$NO_CACHE$&$REQUEST_HEADERS$" + json << none << d
                                           << "Cache-Control=max-age=0|X-A=1" << false << false;
    // The type is compared with its case; "Replace" is unknown and is treated as a merge.
    QTest::newRow("unknown type merges") << d + "?$NO_CACHE$&$REQUEST_HEADERS$" + json + "&type=Replace" << none << d
                                         << "Cache-Control=max-age=0|X-A=1" << false << false;
    // Without the marker, headers and type are ordinary query items of the URL and must not be
    // touched.
    QTest::newRow("headers item without marker stays") << d + "?a=1" + json + "&type=replace" << none
                                                       << d + "?a=1" + json + "&type=replace" << "" << false << false;
    // The value decodes to [1], which holds no headers. The replace type still applies, so even
    // the no-cache header is gone.
    QTest::newRow("headers not an object, replace") << d + "?$NO_CACHE$&$REQUEST_HEADERS$&headers=%5B1%5D&type=replace"
                                                    << none << d << "" << true << false;
    // The result still has a URL, with nothing after "t=". Callers must look at missing_token
    // before using it.
    QTest::newRow("credential missing") << d + "?t=$AUTH_PAYLOAD$" << none << d + "?t=" << "" << false << true;
    // An empty credential counts as missing. The header text is built all the same, with nothing
    // behind "Bearer ".
    QTest::newRow("header credential missing") << d + "?$AUTH_HEADER_PAYLOAD_BEARER$" << "" << d
                                               << "Authorization=Bearer " << false << true;
    // A credential that would add header lines counts as none.
    QTest::newRow("credential with CR LF") << d + "?$AUTH_HEADER_PAYLOAD_BEARER$" << "a\r\nX-Injected: yes" << d
                                           << "Authorization=Bearer " << false << true;
    // The NUL is added as a QChar because a plain string literal would end there.
    QTest::newRow("credential with NUL in the url") << d + "?t=$AUTH_PAYLOAD$" << QString("a") + QChar(0) + "b"
                                                    << d + "?t=" << "" << false << true;
    // Headers that must not be set from a URL.
    QTest::newRow("name not a token") << d + "?$HEADER_VALUE_STATIC_ENCODED_Bad%20Name=1$" << none << d << ""
                                      << false << false;
    // The decoded value would start a second header line. It is dropped entirely and not cut at
    // the line break.
    QTest::newRow("value with CR LF") << d + "?$HEADER_VALUE_STATIC_ENCODED_X-A=1%0D%0AX-B:2$" << none << d << ""
                                      << false << false;
    QTest::newRow("value with NUL") << d + "?$HEADER_VALUE_STATIC_ENCODED_X-A=1%002$" << none << d << "" << false
                                    << false;
    // Names that control message framing, the target host or cookies are dropped from both
    // sources, the static placeholder and the JSON object. The lower-case cookie shows that case
    // does not help, and X-Ok shows that its neighbours are kept.
    QTest::newRow("framing and cookies")
        << d + "?$HEADER_VALUE_STATIC_ENCODED_Host=evil$$HEADER_VALUE_STATIC_ENCODED_cookie=a$"
           "$REQUEST_HEADERS$&headers=%7B%22Content-Length%22%3A%220%22%2C%22Transfer-Encoding%22%3A%22x%22%2C"
           "%22Connection%22%3A%22close%22%2C%22X-Ok%22%3A%22y%22%7D"
        << none << d << "X-Ok=y" << false << false;
}

void test_nexo_downloads::placeholders()
{
    QFETCH(QString, url);
    QFETCH(QString, credential);
    // The resolver needs no client or connection; the access token alone carries the credential.
    const auto r = vel::nexo::resolve_placeholders(url, token_with_credential(credential));
    QTEST(r.url, "resolved");
    QTEST(headers_text(r.headers), "headers");
    QTEST(r.replace_headers, "replace");
    QTEST(r.missing_token, "missing");
}

void test_nexo_downloads::connector_media_url_gets_both_tokens()
{
    QPointer<handle> h = fetch(media("/assets/download/a1?nexoSig=abc&v=2"));
    end_counter ends;
    ends.watch(h);
    // The spy is attached after fetch() and still sees everything, because the transfer starts on
    // a later turn of the event loop.
    QSignalSpy progress(h.data(), &handle::progress);
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request sent = nexo->server().requests().last();
    // For a download URL of the connector, the nexoSig item stays in the query.
    QCOMPARE(sent.target, QByteArray("/api/v1/assets/download/a1?nexoSig=abc&v=2"));
    QCOMPARE(sent.header("Authorization"), "Bearer " + nexo->access_token.toUtf8());
    QCOMPARE(sent.header("provider-authorization"), QByteArray("Bearer dam-access"));
    QCOMPARE(sent.header("Accept"), QByteArray("*/*"));
    QVERIFY(!sent.header("User-Agent").isEmpty());
    QCOMPARE(h->data, std::optional<QByteArray>("image-bytes"));
    QCOMPARE(h->http_status, 200);
    QVERIFY(!progress.isEmpty());
}

void test_nexo_downloads::thumbnail_and_foreign_urls_lose_the_signature()
{
    QPointer<handle> thumb = fetch(media("/assets/thumbnail/a1?nexoSig=abc&s=64"));
    QPointer<handle> foreign = fetch(dam->base_url() + "/files/a1?nexoSig=abc");
    // One counter watches both handles, so two successes mean that both have ended. They go to
    // different servers, which keeps last() unambiguous on each.
    end_counter ends;
    ends.watch(thumb);
    ends.watch(foreign);
    QTRY_COMPARE(ends.succeeded, 2);
    const recorded_request t = nexo->server().requests().last();
    // The signature is removed but the other item stays.
    QCOMPARE(t.target, QByteArray("/api/v1/assets/thumbnail/a1?s=64"));
    QVERIFY(t.has_header("Authorization") && t.has_header("provider-authorization"));
    const recorded_request f = dam->requests().last();
    // The signature was the only item here, so the question mark goes as well.
    QCOMPARE(f.target, QByteArray("/files/a1"));
    QVERIFY(!f.has_header("Authorization") && !f.has_header("provider-authorization"));
    QCOMPARE(f.header("Accept"), QByteArray("*/*"));
    QCOMPARE(foreign->data, std::optional<QByteArray>("dam-bytes"));
}

void test_nexo_downloads::cross_host_redirect_drops_connector_headers()
{
    // The connector answers once with a redirect to the DAM. The first request carries both
    // tokens, and the second must not take them along to the other host.
    nexo->script("/assets/*", {scripted_reply::raw("", 302).with_header("Location", dam->url("/signed/a1").toEncoded())});
    QPointer<handle> h = fetch(media("/assets/download/a1"));
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request f = dam->requests().last();
    QCOMPARE(f.target, QByteArray("/signed/a1"));
    QVERIFY(!f.has_header("Authorization") && !f.has_header("provider-authorization"));
    QCOMPARE(h->http_status, 200);
    QCOMPARE(h->data, std::optional<QByteArray>("dam-bytes"));
    // Three redirects are allowed and one was used.
    QCOMPARE(h->redirects_left, 2);
}

void test_nexo_downloads::redirect_limit_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("ok");
    QTest::newRow("three redirects are followed") << 3 << true;
    QTest::newRow("the fourth is not") << 4 << false;
}

void test_nexo_downloads::redirect_limit()
{
    QFETCH(int, hops);
    // The chain runs /r0 to /r1 and onwards. With 3 hops /r3 has no route of its own and the
    // general one answers with bytes; with 4 hops it is one more redirect.
    for (int i = 0; i < hops; ++i) // relative Locations, resolved against the reply's URL
        dam->route("GET", QString("/r%1").arg(i), scripted_reply::raw("", 302).with_header("Location", QString("r%1").arg(i + 1).toUtf8()));
    QPointer<handle> h = fetch(dam->base_url() + "/r0");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.total(), 1);
    QFETCH(bool, ok);
    QCOMPARE(ends.succeeded, ok ? 1 : 0);
    // Both rows end at four requests: three hops plus the final answer, or three followed
    // redirects plus the one that is reported.
    QCOMPARE(dam->request_count(), qMin(hops, 3) + 1);
    if (!ok) {
        QCOMPARE(h->error_message, QStringLiteral("Download redirect could not be followed (HTTP 302)."));
        QCOMPARE(h->error_code, vel::nexo::error_code::nexo_download_failed());
        QCOMPARE(h->error_kind, request_error::download_failed);
        QCOMPARE(h->http_status, 302);
    }

    // A redirect without a Location cannot be followed either and gives the same kind of error,
    // with its own status in the text.
    dam->route("GET", "/nowhere", scripted_reply::raw("", 301));
    QPointer<handle> no_location = fetch(dam->base_url() + "/nowhere");
    end_counter second;
    second.watch(no_location);
    QTRY_COMPARE(second.failed, 1);
    QCOMPARE(no_location->error_message, QStringLiteral("Download redirect could not be followed (HTTP 301)."));
}

void test_nexo_downloads::stall_times_out_data()
{
    QTest::addColumn<scripted_reply>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // Without any response head there is no HTTP status, and the timeout has its own code.
    QTest::newRow("nothing arrives") << scripted_reply::failing(fault::stall) << 0 << "nexo-download-timeout";
    // Here the head has arrived, so status 200 is kept and the code is the general one for failed
    // downloads.
    QTest::newRow("stall after the head") << scripted_reply::raw(QByteArray(4000, 'x'), 200, "image/jpeg").with_trickle(1)
                                          << 200 << "nexo-download-failed";
}

void test_nexo_downloads::stall_times_out()
{
    QFETCH(scripted_reply, reply);
    // The limit is shortened before the fetch so that the test does not wait for the usual one.
    nexo_access::details(*c).media.media_timeout_ms = 300;
    dam->route("GET", "/slow", reply);
    QPointer<handle> h = fetch(dam->base_url() + "/slow");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE_WITH_TIMEOUT(ends.failed, 1, 10000);
    QCOMPARE(h->error_kind, request_error::network);
    // Both rows are network errors; the code and the status tell the two stages apart.
    QTEST(h->error_code, "code");
    QTEST(h->http_status, "status");
    if (h->http_status == 0)
        QCOMPARE(h->error_message, QStringLiteral("Download timed out."));
    else // the network layer's own text
        QVERIFY2(h->error_message.contains("timed out: nothing arrived or left for 300 ms"), qPrintable(h->error_message));
}

void test_nexo_downloads::credential_placeholder_on_the_wire()
{
    const QString token = token_with_credential("s3cr3t");
    // The fake has to know the session too, because the token is sent to it as the provider token.
    nexo->add_provider_session(token, "r2");
    c->init_provider_session("payloaded", token, "r2", "");
    connection = connection_of(*c, "payloaded");
    // The DAM credential stands in for the connector's own Authorization here.
    nexo->on("/assets/download/*", fake_connector::auth::none,
             [](const recorded_request&) { return scripted_reply::raw("bytes", 200, "image/jpeg"); });
    QPointer<handle> h = fetch(media("/assets/download/a1?$AUTH_HEADER_PAYLOAD_BEARER$"));
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request sent = nexo->server().requests().last();
    QCOMPARE(sent.target, QByteArray("/api/v1/assets/download/a1"));
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer s3cr3t"));
    // Only Authorization is taken over by the placeholder; the provider token is sent in its own
    // header as before.
    QCOMPARE(sent.header("provider-authorization"), "Bearer " + token.toUtf8());
}

void test_nexo_downloads::missing_credential_sends_nothing()
{
    // The token "dam-access" opened by init() carries no payload, so there is no credential to put
    // in.
    QPointer<handle> h = fetch(dam->base_url() + "/f?key=$AUTH_PAYLOAD$");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_kind, request_error::provider_session);
    QCOMPARE(h->error_code, vel::nexo::error_code::provider_access_token_missing());
    QCOMPARE(h->error_message,
             QStringLiteral("Asset URL needs the provider connection token. Call login_provider first."));
    // Gives a request sent by mistake the time to arrive before the count is read.
    QTest::qWait(50);
    QCOMPARE(dam->request_count(), 0);
}

void test_nexo_downloads::credential_with_line_break_sends_nothing()
{
    // The credential would end its header line and start another, so it counts as missing and the
    // download stops before anything is sent.
    const QString token = token_with_credential("a\r\nX-Injected: yes");
    nexo->add_provider_session(token, "r2");
    c->init_provider_session("injecting", token, "r2", "");
    connection = connection_of(*c, "injecting");
    // Requests from before this point are left out of the check below.
    const int before = nexo->server().requests().size();
    QPointer<handle> h = fetch(dam->base_url() + "/f?$AUTH_HEADER_PAYLOAD_BEARER$");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_code, vel::nexo::error_code::provider_access_token_missing());
    QTest::qWait(50);
    QCOMPARE(dam->request_count(), 0);
    for (const recorded_request& sent : nexo->server().requests().mid(before))
        QVERIFY(sent.header("X-Injected").isEmpty());
}

void test_nexo_downloads::refused_urls_send_nothing_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("data") << "data:image/png;base64,AAAA";
    QTest::newRow("ftp") << "ftp://127.0.0.1/a";
    // The fake servers are reached at loopback addresses in the other tests; for any other host
    // plain http is refused.
    QTest::newRow("plain http elsewhere") << "http://dam.example/a";
}

void test_nexo_downloads::refused_urls_send_nothing()
{
    QFETCH(QString, url);
    QPointer<handle> h = fetch(url);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_kind, request_error::validation);
    QCOMPARE(h->error_message, QStringLiteral("The download URL is refused: only https links are fetched."));
    // Refused URLs leave data unset, which differs from an empty download.
    QVERIFY(!h->data);
}

void test_nexo_downloads::redirect_targets_get_no_credential_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("file scheme") << QByteArray("file:///etc/passwd");
    // The Location is chosen by the answering server. Resolving placeholders in it would hand the
    // DAM credential to any address that server names, so such a redirect is treated as one that
    // cannot be followed.
    QTest::newRow("credential placeholder") << QByteArray("/steal?k=$AUTH_PAYLOAD$");
    QTest::newRow("credential header placeholder") << QByteArray("/steal?$AUTH_HEADER_PAYLOAD_BEARER$");
}

void test_nexo_downloads::redirect_targets_get_no_credential()
{
    QFETCH(QByteArray, location);
    const QString token = token_with_credential("s3cr3t");
    c->init_provider_session("payloaded", token, "r2", "");
    connection = connection_of(*c, "payloaded");
    dam->route("GET", "/start", scripted_reply::raw("", 302).with_header("Location", location));
    QPointer<handle> h = fetch(dam->base_url() + "/start");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_message, QStringLiteral("Download redirect could not be followed (HTTP 302)."));
    QTest::qWait(50);
    // Just the first request was made; the redirect target was not contacted, not even with the
    // placeholder left in.
    QCOMPARE(dam->request_count(), 1);
}

void test_nexo_downloads::foreign_host_cannot_drop_a_connection()
{
    // From the connector this code leads to a refresh and can end the connection. A foreign host
    // can send the same body, so there it must stay a plain download error.
    const auto refused = scripted_reply::json(
        QJsonObject{{"error", QJsonObject{{"code", "provider-access-token-invalid"}, {"message", "No."}}}}, 401);
    dam->route("GET", "/f", QList<scripted_reply>{refused});
    QSignalSpy reauth(c.get(), &client::provider_reauth_required);
    QPointer<handle> h = fetch(dam->base_url() + "/f");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_kind, request_error::download_failed);
    // The code is still passed on for display, but it has no effect on the session.
    QCOMPARE(h->error_code, QStringLiteral("provider-access-token-invalid"));
    QCOMPARE(nexo->count("/auth/refreshToken"), 0);
    QCOMPARE(dam->request_count(), 1);
    QVERIFY(c->has_connection(connection));
    QCOMPARE(reauth.count(), 0);
}

void test_nexo_downloads::connector_media_url_refreshes_then_drops()
{
    const auto refused = fake_connector::error_reply(401, "provider-access-token-invalid", "No.");
    // One refusal is scripted. The client refreshes once and repeats the download, which then
    // reaches the normal route: two asset requests and one refresh.
    nexo->script("/assets/*", {refused});
    QPointer<handle> first = fetch(media("/assets/download/a1"));
    end_counter first_ends;
    first_ends.watch(first);
    QTRY_COMPARE(first_ends.succeeded, 1);
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);
    QCOMPARE(nexo->count("/assets/*"), 2);

    // With two refusals the repeat after the refresh fails as well. The client then gives up,
    // removes the connection and asks for a new login.
    nexo->script("/assets/*", {refused, refused});
    // Created after the first download, so that it counts only signals of the second.
    QSignalSpy reauth(c.get(), &client::provider_reauth_required);
    QPointer<handle> second = fetch(media("/assets/download/a1"));
    end_counter second_ends;
    second_ends.watch(second);
    QTRY_COMPARE(second_ends.failed, 1);
    QCOMPARE(second->error_code, QStringLiteral("provider-access-token-invalid"));
    QCOMPARE(reauth.count(), 1);
    QVERIFY(!c->has_connection(connection));
}

void test_nexo_downloads::oversized_body_fails_data()
{
    QTest::addColumn<scripted_reply>("reply");
    // This body is five times the bound set in the test.
    QTest::newRow("announced too large") << scripted_reply::raw(QByteArray(5000, 'x'), 200, "image/jpeg");
    // This one arrives in pieces, so the bound also has to hold while bytes are still coming in.
    QTest::newRow("trickling without end") << scripted_reply::raw(QByteArray(200000, 'x'), 200, "image/jpeg")
                                                  .with_trickle(20000);
}

void test_nexo_downloads::oversized_body_fails()
{
    QFETCH(scripted_reply, reply);
    // The bound is set to 1000 bytes and the listed size to 10, so neither reply fits.
    nexo_access::details(*c).media.max_download_bytes = 1000;
    dam->route("GET", "/big", reply);
    QPointer<handle> h = fetch(dam->base_url() + "/big", 10);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE_WITH_TIMEOUT(ends.failed, 1, 10000);
    QCOMPARE(h->error_kind, request_error::download_failed);
    QCOMPARE(h->error_message, QStringLiteral("The download is larger than expected."));
    // What had arrived before the bound was reached is not handed over.
    QVERIFY(!h->data);
}

// A listed size near the integer limit must not wrap the bound into a refusal.
void test_nexo_downloads::huge_listed_size_keeps_the_cap()
{
    // Half of the largest qint64: doubling it and adding 2 already overflows, so a bound derived
    // from the listed size must be limited before such a step.
    QPointer<handle> h = fetch(dam->base_url() + "/f", std::numeric_limits<qint64>::max() / 2);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QCOMPARE(*h->data, QByteArray("dam-bytes"));
}

void test_nexo_downloads::cancel_before_and_during_transfer()
{
    QPointer<handle> early = fetch(dam->base_url() + "/f");
    end_counter early_ends;
    early_ends.watch(early);
    c->cancel(early);
    // The signal comes inside cancel() itself, so no waiting is needed here.
    QCOMPARE(early_ends.cancelled, 1);

    dam->route("GET", "/slow", scripted_reply::failing(fault::stall));
    QPointer<handle> running = fetch(dam->base_url() + "/slow");
    end_counter ends;
    ends.watch(running);
    // Makes sure the request has reached the server, so that the cancel hits a running transfer
    // and not a queued one.
    QVERIFY(dam->wait_for_requests(1));
    c->cancel(running);
    // Stopping the transfer may raise a network error afterwards; the wait shows that it does not
    // add a second end signal.
    QTest::qWait(100);
    QCOMPARE(ends.cancelled, 1);
    QCOMPARE(ends.total(), 1);
    QCOMPARE(dam->request_count(), 1); // only the second handle's request
}

void test_nexo_downloads::empty_urls_and_empty_bodies()
{
    // An empty URL and one that becomes empty after resolving are told apart by their messages.
    QPointer<handle> no_url = fetch("");
    QPointer<handle> placeholders_only = fetch("$NO_AUTH$");
    dam->route("GET", "/empty", scripted_reply::raw("", 200, ""));
    QPointer<handle> empty_body = fetch(dam->base_url() + "/empty");
    end_counter ends;
    ends.watch(no_url);
    ends.watch(placeholders_only);
    ends.watch(empty_body);
    QTRY_COMPARE(ends.total(), 3);
    QCOMPARE(no_url->error_message, QStringLiteral("Asset has no URL to download."));
    QCOMPARE(placeholders_only->error_message, QStringLiteral("Asset URL is empty."));
    QCOMPARE(empty_body->error_kind, request_error::none);
    // An empty body is a success: data is set and holds zero bytes, whereas a failed download
    // leaves it unset.
    QCOMPARE(empty_body->data, std::optional<QByteArray>(QByteArray()));

    // Without a session the missing token is reported although the URL is empty too, so the
    // session is checked first.
    c->clear_provider_session("damsel");
    QPointer<handle> no_session = fetch("");
    end_counter later;
    later.watch(no_session);
    QTRY_COMPARE(later.failed, 1);
    QCOMPARE(no_session->error_code, vel::nexo::error_code::provider_access_token_missing());
}

void test_nexo_downloads::credentials_stay_out_of_logs_and_errors()
{
    const QString token = token_with_credential("s3cr3t-credential");
    c->init_provider_session("payloaded", token, "r2", "");
    connection = connection_of(*c, "payloaded");
    // The routes fail in different ways: an HTTP error, a body that breaks off after a good head
    // and a connection closed without an answer. Each URL carries the resolved credential, which a
    // network error text could repeat.
    dam->route("GET", "/forbidden", scripted_reply::raw("", 403));
    dam->route("GET", "/cut", scripted_reply::raw(QByteArray(4000, 'x'), 200, "image/jpeg").with_fault(fault::malformed_body));
    dam->route("GET", "/closed", scripted_reply::failing(fault::accept_then_close));
    auto log = std::make_unique<message_log>();
    QList<QPointer<handle>> handles;
    for (const char* path : {"/forbidden?k=$AUTH_PAYLOAD$", "/cut?k=$AUTH_PAYLOAD$", "/closed?k=$AUTH_PAYLOAD$"})
        handles << fetch(dam->base_url() + path);
    end_counter ends;
    for (const auto& h : handles)
        ends.watch(h);
    QTRY_COMPARE_WITH_TIMEOUT(ends.total(), 3, 20000);
    // The messages are copied out because the next line destroys the log.
    const QStringList captured_log = log->messages();
    log.reset();
    // The token holds the credential only in encoded form, so a search for the plain text would
    // not find a leaked token; each secret is looked for by itself.
    for (const QString& secret : {QStringLiteral("s3cr3t-credential"), token, nexo->access_token}) {
        for (const QString& line : captured_log)
            QVERIFY2(!line.contains(secret), qPrintable(line));
        for (const auto& h : handles)
            QVERIFY2(!h->error_message.contains(secret), qPrintable(h->error_message));
    }
}

BL_TEST_GUILESS_MAIN(test_nexo_downloads)
#include "test_nexo_downloads.moc"

