/*
 * Drives the connector client's folder browsing, text search and image search against a fake
 * server, checking the exact requests sent and what each handle holds afterwards. init gives every
 * test a new server, a signed-in and connected client, and a default page with one asset;
 * serve_pages swaps in other pages where a test needs them. Each call returns a handle that later
 * succeeds or fails, so the tests attach an end_counter and let the QTRY macros run the event loop
 * until it ends. Several tests also count requests, to show that refused or finished listings send
 * nothing more.
 */
#include "bl_test_main.h"
#include "connector/nexo_error_code.h"
#include "connector/nexo_path_id.h"
#include "nexo_test_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QTest>
#include <QThread>

#include "vel/image/image_unified_freeimage.h"

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::request_error;

class test_nexo_listings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void folder_ids_go_out_as_one_segment_data();
    void folder_ids_go_out_as_one_segment();
    void unusable_ids_are_refused_without_request_data();
    void unusable_ids_are_refused_without_request();
    void page_requests_data();
    void page_requests();
    void similar_search_posts_the_image_data();
    void similar_search_with_an_image();
    void image_is_encoded_off_the_gui_thread();
    void pages_are_fetched_back_to_back();
    void repeated_cursor_stops();
    void null_more_ends_the_listing();
    void continuing_a_listing();
    void unreadable_page_is_an_empty_listing();
    void listing_needs_both_sessions();

private:
    // Serves "/assets/*" from a list of pages chosen by the "more" value ("" for the first).
    void serve_pages(const QMap<QString, QJsonObject>& pages);
    // The target is compared as raw bytes, so percent-encoding stays visible. At least one request
    // must have been recorded, because last() may not be called on an empty list.
    QByteArray last_target() const { return nexo->server().requests().last().target; }

    // Declared before the client: members are destroyed in reverse order, so the client goes away
    // while its server still exists.
    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<client> c;
    QString connection;
};

void test_nexo_listings::init()
{
    // The old client is dropped first, because assigning a new server would otherwise destroy the
    // old one while a client still uses it.
    c.reset();
    nexo = std::make_unique<fake_connector>();
    c = std::make_unique<client>();
    sign_in(*c, *nexo);
    connection = connect_damsel(*c, *nexo);
    serve_pages({{"", QJsonObject{{"assets", QJsonArray{QJsonObject{{"id", "a1"}}}}}}});
}

// The handler keeps its own copy of the pages, since it runs long after the argument is gone. A
// first request has no "more" parameter, which reads as an empty string and picks the "" page. A
// cursor without an entry yields an empty object, that is, a page with no assets and no further
// cursor.
void test_nexo_listings::serve_pages(const QMap<QString, QJsonObject>& pages)
{
    nexo->on("/assets/*", fake_connector::auth::nexo_and_provider, [pages](const recorded_request& r) {
        return scripted_reply::json(pages.value(r.query().queryItemValue("more", QUrl::FullyDecoded)));
    });
}

void test_nexo_listings::folder_ids_go_out_as_one_segment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("empty lists the root") << "" << QByteArray("/api/v1/assets/folder/root");
    // Left as it is, the slash would split the id into two path segments and address a different
    // resource.
    QTest::newRow("slash encoded") << "a/b" << QByteArray("/api/v1/assets/folder/a%2Fb");
    QTest::newRow("space and unicode") << "Fotos ü" << QByteArray("/api/v1/assets/folder/Fotos%20%C3%BC");
    // Only parts that are exactly "." or ".." have a special meaning in a path, so three dots must
    // pass unchanged.
    QTest::newRow("three dots") << "..." << QByteArray("/api/v1/assets/folder/...");
    QTest::newRow("dots inside a name") << "a..b/c..." << QByteArray("/api/v1/assets/folder/a..b%2Fc...");
}

void test_nexo_listings::folder_ids_go_out_as_one_segment()
{
    QFETCH(QString, id);
    QPointer<handle> h = c->browse_folder(connection, id, std::nullopt, 1, {});
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    // QTEST compares with the "target" column of the current data row.
    QTEST(last_target(), "target");
    QCOMPARE(h->assets.size(), 1);
}

// Split at the slashes, each id has a part that is exactly "." or "..". For example, "a//.." gives
// "a", an empty part and "..", so the empty part must not hide the dots behind it.
void test_nexo_listings::unusable_ids_are_refused_without_request_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("two dots") << "..";
    QTest::newRow("leading") << "../a";
    QTest::newRow("trailing") << "a/..";
    QTest::newRow("next to an empty part") << "a//..";
    QTest::newRow("one dot") << ".";
    QTest::newRow("dot part") << "a/./b";
}

void test_nexo_listings::unusable_ids_are_refused_without_request()
{
    QFETCH(QString, id);
    // The predicate is checked next to the client call, so the two cannot drift apart unnoticed.
    QVERIFY(!vel::nexo::path_id_is_safe(id));
    QPointer<handle> h = c->browse_folder(connection, id, std::nullopt, 1, {});
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_kind, request_error::validation);
    QCOMPARE(h->error_code, vel::nexo::error_code::nexo_validation_error());
    QCOMPARE(h->error_message, QStringLiteral("Folder id is not usable as a path."));
    // Expecting zero works because the sign-in and connection made in init do not add to this
    // count.
    QCOMPARE(nexo->total_count(), 0);
}

void test_nexo_listings::page_requests_data()
{
    QTest::addColumn<bool>("is_search");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QByteArray>("target");
    // Marks "no page size" in a plain int column. It cannot be 0, because 0 is itself a tested
    // size that goes out as 1. page_requests compares with the same literal, so both places must
    // change together.
    const int none = -100;
    QTest::newRow("folder with filters, size raised to 1")
        << false << "" << QStringList{"multi$a", "b c"} << 0 << ""
        << QByteArray("/api/v1/assets/folder/root?filters%5B%5D=multi%24a&filters%5B%5D=b%20c&size=1");
    QTest::newRow("folder without size") << false << "" << QStringList() << none << ""
                                         << QByteArray("/api/v1/assets/folder/root");
    // An empty search text still sends the query parameter, with nothing after the equals sign.
    QTest::newRow("empty search") << true << "" << QStringList() << none << "" << QByteArray("/api/v1/assets/search?query=");
    // Parameter order is part of the check: query, parentId, filters, size. The slash in the
    // parent id is encoded here too.
    QTest::newRow("search in a folder")
        << true << "red car" << QStringList{"f1"} << 10 << "p/1"
        << QByteArray("/api/v1/assets/search?query=red%20car&parentId=p%2F1&filters%5B%5D=f1&size=10");
}

void test_nexo_listings::page_requests()
{
    QFETCH(bool, is_search);
    QFETCH(QString, text);
    QFETCH(QStringList, filters);
    QFETCH(int, size);
    QFETCH(QString, parent);
    const std::optional<int> page_size = size == -100 ? std::nullopt : std::optional<int>(size);
    // Both calls pass a page count of 0, yet one request is expected below: the first page is
    // fetched regardless.
    QPointer<handle> h = is_search ? c->search(connection, text, filters, page_size, 0, parent)
                                   : c->browse_folder(connection, "", page_size, 0, filters);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QCOMPARE(nexo->total_count(), 1);
    QTEST(last_target(), "target");
    const recorded_request sent = nexo->server().requests().last();
    QCOMPARE(sent.header("provider-authorization"), QByteArray("Bearer dam-access"));
    QCOMPARE(h->listing, is_search ? handle::search : handle::folder);
}

void test_nexo_listings::similar_search_posts_the_image_data()
{
    // The image is already a data URL here, so it must reach the request body unchanged, while the
    // page size still travels in the query of the POST.
    QPointer<handle> h = c->search_similar(connection, "data:image/png;base64,AAAA", 5, 1);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request sent = nexo->server().requests().last();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/api/v1/assets/search?size=5"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.body, QByteArray(R"({"dataBase64":"data:image/png;base64,AAAA"})"));
}

void test_nexo_listings::similar_search_with_an_image()
{
    vel::image_unified<vel::image_freeimage> image(20, 10, true);
    QPointer<handle> h = c->search_similar(connection, image, std::nullopt, 1);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request sent = nexo->server().requests().last();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/api/v1/assets/search"));
    const QString data = QJsonDocument::fromJson(sent.body).object().value("dataBase64").toString();
    const QString prefix = "data:image/png;base64,";
    QVERIFY(data.startsWith(prefix));
    // Undoes the encoding step by step, from prefix to base64 to PNG, so the check covers a real
    // decodable image and not just the prefix.
    const QImage sent_image = QImage::fromData(QByteArray::fromBase64(data.mid(prefix.size()).toLatin1()), "PNG");
    QCOMPARE(sent_image.size(), QSize(20, 10)); // the full size, not scaled
    // The handle keeps the very string that was sent.
    QCOMPARE(h->similar_data, data);
}

void test_nexo_listings::image_is_encoded_off_the_gui_thread()
{
    // Written by the encoding callback on another thread. It is read only after the handle has
    // ended, when the callback has run. A null value at that point would mean that it was never
    // called.
    QThread* encoder = nullptr;
    QPointer<handle> h = c->search_similar_encoded(
        connection,
        [&encoder] {
            encoder = QThread::currentThread();
            // A null image stands for a failed encoding, which has to end the handle with an error
            // before any request is made.
            return QImage();
        },
        std::nullopt, 1);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QVERIFY(encoder && encoder != QThread::currentThread());
    QCOMPARE(h->error_kind, request_error::image_encode_failed);
    QCOMPARE(h->error_code, vel::nexo::error_code::nexo_image_encode_failed());
    QCOMPARE(h->error_message, QStringLiteral("Reference image could not be encoded."));
    QCOMPARE(nexo->total_count(), 0);

    // This image is valid and would normally lead to a request. Deleting the handle at once must
    // prevent that, and the wait gives the worker time to finish so that a late request would be
    // counted. The callback captures nothing, so it may outlive this scope.
    QPointer<handle> dropped = c->search_similar_encoded(connection, [] { return QImage(4, 4, QImage::Format_ARGB32); },
                                                         std::nullopt, 1);
    delete dropped.data();
    QTest::qWait(200);
    QCOMPARE(nexo->total_count(), 0);
}

void test_nexo_listings::pages_are_fetched_back_to_back()
{
    // The three pages form the chain "" to 40 to c2, with c3 left over. The first cursor is a JSON
    // number and must go out as the text "40".
    const QJsonObject first{{"folders", QJsonArray{QJsonObject{{"id", "f1"}, {"name", "Sub"}}}},
                            {"filters", QJsonArray{QJsonObject{{"id", "kind"}}}},
                            {"assets", QJsonArray{QJsonObject{{"id", "a1"}}}},
                            {"totalAssetsCount", 3},
                            {"more", 40}};
    // The folder here must not appear in the result: folders come from the first page of a fetch,
    // while assets are collected from every page.
    const QJsonObject second{{"folders", QJsonArray{QJsonObject{{"id", "ignored"}}}},
                             {"assets", QJsonArray{QJsonObject{{"id", "a2"}}}},
                             {"more", "c2"}};
    const QJsonObject third{{"assets", QJsonArray{QJsonObject{{"id", "a3"}}}}, {"more", "c3"}};
    serve_pages({{"", first}, {"40", second}, {"c2", third}});
    QPointer<handle> h = c->browse_folder(connection, "", 1, 3, {});
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.total(), 1);
    // Waits a little longer, so that a fourth request or a second end signal would show up in the
    // counts below.
    QTest::qWait(50);
    QCOMPARE(ends.succeeded, 1);
    QCOMPARE(nexo->count("/assets/folder/root"), 3);
    QCOMPARE(nexo->server().requests()[1].query().queryItemValue("more"), QStringLiteral("40"));
    QCOMPARE(h->assets.size(), 3);
    QCOMPARE(h->assets[2].id, QStringLiteral("a3"));
    QCOMPARE(h->folders.size(), 1);
    QCOMPARE(h->folders[0].id, QStringLiteral("f1"));
    QCOMPARE(h->search_filters.size(), 1);
    QCOMPARE(h->total_assets, 3);
    // All three allowed pages are used up, so the unused cursor stays on the handle as the
    // starting point for a later continuation.
    QCOMPARE(h->cursor, std::optional<QString>("c3"));
    QCOMPARE(h->pages_fetched, 3);
    QCOMPARE(h->pages_left, 0);
}

void test_nexo_listings::repeated_cursor_stops()
{
    // Page "x" names itself as the next page. Without a stop, the third allowed request would
    // fetch it again and add "a2" twice.
    serve_pages({{"", QJsonObject{{"assets", QJsonArray{QJsonObject{{"id", "a1"}}}}, {"more", "x"}}},
                 {"x", QJsonObject{{"assets", QJsonArray{QJsonObject{{"id", "a2"}}}}, {"more", "x"}}}});
    // Has to be announced before the warning is logged. It also makes the test fail if the warning
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, "Listing cursor did not advance; stopping.");
    QPointer<handle> h = c->browse_folder(connection, "", std::nullopt, 3, {});
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QTest::qWait(50);
    QCOMPARE(nexo->total_count(), 2);
    QCOMPARE(h->assets.size(), 2);
    // Clearing the cursor keeps a continuation from entering the same loop, while the assets of
    // both pages are kept.
    QVERIFY(!h->cursor);
}

void test_nexo_listings::null_more_ends_the_listing()
{
    // A null cursor must count as no cursor and not become some text value. Three pages are
    // allowed, yet only one request may follow.
    serve_pages({{"", QJsonObject{{"assets", QJsonArray{}}, {"more", QJsonValue::Null}}}});
    QPointer<handle> h = c->search(connection, "x", {}, std::nullopt, 3, "");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QTest::qWait(50);
    QCOMPARE(nexo->total_count(), 1);
    QVERIFY(!h->cursor);
}

void test_nexo_listings::continuing_a_listing()
{
    serve_pages({{"", QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", "f1"}}}},
                                  {"assets", QJsonArray{QJsonObject{{"id", "a1"}}}},
                                  {"more", "c1"}}},
                 {"c1", QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", "f1"}}}},
                                    {"assets", QJsonArray{QJsonObject{{"id", "a2"}}}}}}});
    // Folder, page size and filter are given only here. The continuation below passes just the
    // handle and a page count, so its request must take the rest from this handle.
    QPointer<handle> first = c->browse_folder(connection, "box", 2, 1, {"f"});
    end_counter first_ends;
    first_ends.watch(first);
    QTRY_COMPARE(first_ends.succeeded, 1);

    // The source is a folder listing, so continuing it as a search fails although it still has a
    // cursor.
    QPointer<handle> wrong_kind = c->search_more(first, 1);
    QPointer<handle> next = c->browse_folder_more(first, 1);
    end_counter ends;
    ends.watch(wrong_kind);
    ends.watch(next);
    QTRY_COMPARE(ends.total(), 2);
    QCOMPARE(wrong_kind->error_message, QStringLiteral("Previous handle has no more listing pages."));
    QCOMPARE(next->error_kind, request_error::none);
    QCOMPARE(last_target(), QByteArray("/api/v1/assets/folder/box?filters%5B%5D=f&size=2&more=c1"));
    // A continuation gets a handle of its own that holds only the new assets; the first handle
    // keeps "a1".
    QCOMPARE(next->assets.size(), 1);
    QCOMPARE(next->assets[0].id, QStringLiteral("a2"));
    QCOMPARE(next->folders.size(), 1);
    QCOMPARE(first->assets[0].id, QStringLiteral("a1"));

    QPointer<handle> complete = c->browse_folder_more(next, 1); // no cursor left
    // This source never had a listing, so checking it during the call would report "no more
    // listing pages". Deleting it right after the call must give the "gone" message instead, which
    // shows that the source is examined later.
    QPointer<handle> gone_source = nexo_access::make_handle(*c);
    QPointer<handle> gone = c->browse_folder_more(gone_source, 1);
    delete gone_source.data();
    // A new counter is needed, since the previous one already holds two ends.
    end_counter more_ends;
    more_ends.watch(complete);
    more_ends.watch(gone);
    QTRY_COMPARE(more_ends.failed, 2);
    QCOMPARE(complete->error_message, QStringLiteral("Previous handle has no more listing pages."));
    QCOMPARE(gone->error_message, QStringLiteral("Previous listing handle is gone."));
    QCOMPARE(gone->error_kind, request_error::validation);
}

void test_nexo_listings::unreadable_page_is_an_empty_listing()
{
    // The reply is valid JSON but an array instead of an object. It counts as an empty last page,
    // so the handle succeeds although no listing could be read from it.
    nexo->script("/assets/*", {scripted_reply::raw("[1,2]", 200, "application/json")});
    QPointer<handle> h = c->browse_folder(connection, "", std::nullopt, 2, {});
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QVERIFY(h->assets.isEmpty() && h->folders.isEmpty() && !h->cursor);
}

void test_nexo_listings::listing_needs_both_sessions()
{
    // The sign-in from init is in place and only the connection id is unknown, so the error must
    // name the provider token, and nothing may be sent.
    QPointer<handle> unknown = c->browse_folder("nope", "", std::nullopt, 1, {});
    end_counter ends;
    ends.watch(unknown);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(unknown->error_code, vel::nexo::error_code::provider_access_token_missing());
    QCOMPARE(nexo->total_count(), 0);
}

BL_TEST_GUILESS_MAIN(test_nexo_listings)
#include "test_nexo_listings.moc"

