/*
 * Runs asset queries, meaning search texts and filter picks, against a fake server and checks what
 * the store sends, shows and reports. A fixture opens a folder with filters and waits until its
 * listing is complete, so a test starts from a settled state. A test then changes the text or the
 * filters, waits for the answer, and compares the recorded requests, the query state and the last
 * entry of f.results. Later tests edit, fetch or refresh listed assets and check whether the
 * listing is changed in place or read again.
 */
#include "bl_test_main.h"
#include "nexo_listing_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace bl::test;
using screen = nexo_store::screen;
using scope = nexo_store::search_scope;

namespace {

// Root holds "Docs"; both offer a single-choice filter "kind" and a multiple-choice one "tags".
struct query_fixture : listing_fixture
{
    // The provider and folder data must be in place before open(), which starts reading them.
    // parent_ids decides whether the provider claims to support searching below a folder, and
    // root_assets sets how many assets the root lists.
    explicit query_fixture(bool parent_ids = true, int root_assets = 5)
    {
        QJsonObject archive = provider_json("archive", "Archive");
        archive.insert("capabilities", QJsonObject{{"assetSearch", QJsonObject{{"supportsParentId", parent_ids}}}});
        provider_list[0] = archive;
        const QJsonArray filters{filter_json("kind", {"k1", "k2"}), filter_json("tags", {"multi$a", "multi$b"})};
        dam.folders["root"] = {folder_names({"Docs"}), root_assets, "image/jpeg", filters};
        dam.folders["id-Docs"] = {{}, 3, "image/jpeg", filters};
        dam.search_filters = filters;
        // Waiting here keeps the folder's own reads from mixing with the requests and results a
        // test counts.
        open();
        QTRY_VERIFY(store().is_open_folder_complete());
    }

    // Holds one entry per request, so further pages and repeated runs count too.
    QList<recorded_request> searches() const { return nexo->requests_to("/assets/search"); }
    // Covers both the first page and a further one, as these have separate flags.
    void wait_for_query() { QTRY_VERIFY(!store().query().running && !store().query().loading_more); }

    // Search handles still alive (not yet deleted).
    int search_handles() const
    {
        // Counts direct children of the client. A handle given to deleteLater() still counts until
        // the event loop has deleted it, so callers have to wait for the number to fall.
        int n = 0;
        for (const auto* h : client->findChildren<vel::nexo::handle*>(Qt::FindDirectChildrenOnly))
            n += h->listing == vel::nexo::handle::search ? 1 : 0;
        return n;
    }
};

// Returns the values of the repeated key "filters[]" in the order they were sent. Full decoding
// lets the brackets in the key and the $ in an id be compared as plain text.
QStringList filter_items(const recorded_request& r)
{
    QStringList out;
    for (const auto& [key, value] : r.query().queryItems(QUrl::FullyDecoded))
        if (key == QLatin1String("filters[]"))
            out << value;
    return out;
}

} // namespace

// An entry of f.results reads as folders, assets, whether the page is added to those shown, and
// whether the listing is final. The open root gives {1, 5, false, true}; a second page of 100 with
// more to come gives {0, 100, true, false}.
class test_nexo_store_queries : public QObject
{
    Q_OBJECT

private slots:
    void sidebar_texts_rerun_and_drop_filters();
    void bar_search_limits_to_the_folder_data();
    void bar_search_limits_to_the_folder();
    void answer_after_a_text_change_is_dropped();
    void filter_picks_data();
    void filter_picks();
    void reordered_filter_ids_rerun();
    void further_pages_come_when_asked();
    void first_page_failures_data();
    void first_page_failures();
    void refused_query_changes_keep_the_query();
    void edits_of_a_query_result();
    void edits_of_folder_listings();
    void fetched_assets_data();
    void fetched_assets();
    void refresh_without_a_usable_connection_fails();
};

void test_nexo_store_queries::sidebar_texts_rerun_and_drop_filters()
{
    query_fixture f;
    f.dam.search_hits["cats"] = 4;
    QVERIFY(f.store().set_filter_ids({"k1"}));
    f.wait_for_query();
    // A new text drops the chosen filters at once, before any answer. The blanks around it are
    // trimmed, which is why the hits stored under "cats" are found.
    QVERIFY(f.store().set_search_text("  cats ", scope::connection));
    QVERIFY(f.store().query().filter_ids.isEmpty());
    f.wait_for_query();
    QCOMPARE(f.store().query().assets.size(), 4);
    QCOMPARE(f.store().shown_asset_count(), 4);
    QCOMPARE(f.store().status().listing_state, screen::listing::shown);
    // One search in all: the earlier query with a filter and no text did not use the search
    // address.
    QCOMPARE(f.searches().size(), 1);
    QVERIFY(filter_items(f.searches()[0]).isEmpty());
    QVERIFY(!f.searches()[0].query().hasQueryItem("parentId"));

    // The same text again runs the query once more, emptying the bar as a refresh.
    QVERIFY(f.store().set_search_text("cats", scope::connection));
    // Checked without waiting, so the emptying happens inside the call and not when the answer
    // arrives.
    QCOMPARE(f.results.last(), (QVariantList{0, 0, false, false}));
    f.wait_for_query();
    QCOMPARE(f.searches().size(), 2);
    QCOMPARE(f.store().recent_searches().value("a1").value(0), QStringLiteral("cats"));

    // Clearing the bar's field does not touch the sidebar's search.
    QVERIFY(f.store().set_search_text("", scope::open_folder));
    QCOMPARE(f.store().query().text, QStringLiteral("cats"));
    QCOMPARE(f.searches().size(), 2);

    // Ends the query without a new read to wait for: the open folder's one subfolder and five
    // assets are reported again within the call.
    QVERIFY(f.store().clear_asset_query());
    QVERIFY(!f.store().has_asset_query());
    QCOMPARE(f.results.last(), (QVariantList{1, 5, false, true})); // the open folder again
}

void test_nexo_store_queries::bar_search_limits_to_the_folder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("parent_ids");
    QTest::addColumn<QString>("parent");
    // An empty parent means that no parentId may be sent. That holds for the root, where the limit
    // would exclude nothing, and for a provider that does not support it.
    QTest::newRow("subfolder") << "id-Docs" << true << "id-Docs";
    QTest::newRow("root") << "root" << true << "";
    QTest::newRow("provider without parent ids") << "id-Docs" << false << "";
}

void test_nexo_store_queries::bar_search_limits_to_the_folder()
{
    QFETCH(QString, folder);
    QFETCH(bool, parent_ids);
    QFETCH(QString, parent);
    query_fixture f(parent_ids);
    f.dam.search_hits["dogs"] = 2;
    f.store().select_folder(folder, {}, {});
    // The folder has to be open before the search, since the scope refers to whatever folder is
    // open at that moment.
    QTRY_VERIFY(f.store().is_open_folder_complete());
    QVERIFY(f.store().set_search_text("dogs", scope::open_folder));
    f.wait_for_query();
    QCOMPARE(f.searches().size(), 1);
    const QUrlQuery sent = f.searches()[0].query();
    // queryItemValue() gives an empty string for a missing key too, so the presence of the key is
    // checked on its own.
    QCOMPARE(sent.hasQueryItem("parentId"), !parent.isEmpty());
    QCOMPARE(sent.queryItemValue("parentId"), parent);
    QCOMPARE(sent.queryItemValue("size"), QStringLiteral("100"));
    QVERIFY(f.store().recent_searches().value("a1").isEmpty()); // only sidebar searches are remembered
}

void test_nexo_store_queries::answer_after_a_text_change_is_dropped()
{
    query_fixture f;
    f.dam.search_hits["first"] = 3;
    f.dam.search_hits["second"] = 2;
    QVERIFY(f.store().set_search_text("first", scope::connection));
    // Replaces the text before the event loop can deliver the first answer. Both requests still
    // reach the server, so the first answer has to be thrown away by the store.
    QVERIFY(f.store().set_search_text("second", scope::connection));
    QTRY_COMPARE(f.searches().size(), 2);
    f.wait_for_query();
    QTRY_COMPARE(f.search_handles(), 1); // the answer of "first" was released
    // Leaves time for a late answer to do harm. The result must still be the 2 hits of "second",
    // not 3 or 5.
    QTest::qWait(20);
    QCOMPARE(f.store().query().text, QStringLiteral("second"));
    QCOMPARE(f.store().query().assets.size(), 2);
    QCOMPARE(f.results.last(), (QVariantList{0, 2, false, true}));
}

void test_nexo_store_queries::filter_picks_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("pick toggles off") << QStringList{"k1"} << "k1" << QStringList{};
    QTest::newRow("single choice replaces") << QStringList{"k1"} << "k2" << QStringList{"k2"};
    QTest::newRow("multiple choice adds") << QStringList{"multi$a"} << "multi$b"
                                          << QStringList{"multi$a", "multi$b"};
    // k1 and k2 belong to one single-choice filter, so k2 takes the place of k1 while multi$a
    // stays. The lists are compared with their order, and k2 comes first.
    QTest::newRow("other filter stays") << QStringList{"multi$a", "k1"} << "k2" << QStringList{"k2", "multi$a"};
    QTest::newRow("nothing chosen") << QStringList{} << "multi$a" << QStringList{"multi$a"};
}

void test_nexo_store_queries::filter_picks()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, pick);
    QFETCH(QStringList, after);
    query_fixture f;
    QVERIFY(f.store().set_filter_ids(chosen));
    f.wait_for_query();
    // Only works out the new list; nothing is queried until that list is passed to
    // set_filter_ids().
    QCOMPARE(f.store().filter_ids_after_pick(pick), after);
    QVERIFY(f.store().set_filter_ids(after));
    f.wait_for_query();
    // With no text and the last filter gone there is no query left, and the store is back to the
    // plain folder.
    QCOMPARE(f.store().has_asset_query(), !after.isEmpty());
    if (after.isEmpty())
        return;
    const recorded_request last = f.reads().last();
    // Filters without a text are sent with a read of the open folder, not as a search.
    QCOMPARE(last.path(), QStringLiteral("/api/v1/assets/folder/root"));
    QCOMPARE(filter_items(last), after);
}

void test_nexo_store_queries::reordered_filter_ids_rerun()
{
    query_fixture f;
    QVERIFY(f.store().set_filter_ids({"k1", "multi$a"}));
    f.wait_for_query();
    const auto sent = f.reads().size();
    QVERIFY(f.store().set_filter_ids({"k1", "multi$a"})); // the same: nothing
    QTest::qWait(20);
    QCOMPARE(f.reads().size(), sent);
    // The ids are compared as a list, so the same ids in another order count as a change and cause
    // exactly one more read.
    QVERIFY(f.store().set_filter_ids({"multi$a", "k1"}));
    QTRY_COMPARE(f.reads().size(), sent + 1);
    f.wait_for_query();
}

void test_nexo_store_queries::further_pages_come_when_asked()
{
    query_fixture f;
    // At 100 assets a page, 250 hits need three requests: 100, 100 and 50.
    f.dam.search_hits["many"] = 250;
    QVERIFY(f.store().set_search_text("many", scope::connection));
    f.wait_for_query();
    QCOMPARE(f.results.last(), (QVariantList{0, 100, false, false}));
    QTest::qWait(20);
    QCOMPARE(f.searches().size(), 1); // no page until the bar asks
    QVERIFY(f.store().status().more_pages);
    // The count is the server's total and not the 100 assets loaded so far.
    QCOMPARE(f.store().shown_asset_count(), 250);

    QSignalSpy more(&f.store(), &nexo_store::loading_more_changed);
    f.store().load_next_page();
    QCOMPARE(f.store().status().listing_state, screen::listing::loading_more);
    f.wait_for_query();
    QCOMPARE(f.results.last(), (QVariantList{0, 100, true, false}));
    // One signal when loading starts and one when it ends.
    QCOMPARE(more.size(), 2);
    QCOMPARE(f.searches().last().query().queryItemValue("more"), QStringLiteral("100"));

    // The next request, for the third page, gets this error instead of the last 50 hits.
    f.nexo->script("/assets/search", {fake_connector::error_reply(404, "gone", "Gone.")});
    f.store().load_next_page();
    f.wait_for_query();
    QVERIFY(f.store().query().more_failed);
    // A failed further page keeps the 200 assets already loaded. It also ends the listing: no more
    // pages are offered and it counts as final, so the view does not wait for the rest.
    QCOMPARE(f.store().query().assets.size(), 200);
    QVERIFY(!f.store().status().more_pages);
    QVERIFY(f.store().is_shown_listing_final());
    QCOMPARE(f.store().status().listing_state, screen::listing::shown);
    f.store().load_next_page(); // no retry after a failed page
    QTest::qWait(20);
    // First page, second page and the failed third; the last call sent nothing.
    QCOMPARE(f.searches().size(), 3);
}

void test_nexo_store_queries::first_page_failures_data()
{
    QTest::addColumn<scripted_reply>("answer");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<int>("listing");
    // A 404 means the server refused this query, while a 503 says nothing about it and is shown as
    // a connection problem.
    QTest::newRow("404") << fake_connector::error_reply(404, "bad-query", "No.") << true
                         << int(screen::listing::failed);
    QTest::newRow("503") << fake_connector::error_reply(503, "busy", "Busy.") << false
                         << int(screen::listing::connection_failed);
}

void test_nexo_store_queries::first_page_failures()
{
    QFETCH(scripted_reply, answer);
    query_fixture f;
    // Several copies, so that a repeated request meets the same failure and not a normal answer.
    f.nexo->script("/assets/search", {answer, answer, answer, answer, answer, answer});
    QVERIFY(f.store().set_search_text("x", scope::connection));
    f.wait_for_query();
    // A failed query also counts as complete, since nothing further will arrive.
    QVERIFY(f.store().query().failed && f.store().query().complete);
    QTEST(f.store().query().rejected, "rejected");
    QTEST(int(f.store().status().listing_state), "listing");
    QCOMPARE(f.results.last(), (QVariantList{0, 0, false, true}));
    QCOMPARE(f.store().query().text, QStringLiteral("x")); // kept, so it can be run again
}

void test_nexo_store_queries::refused_query_changes_keep_the_query()
{
    query_fixture f;
    f.dam.search_hits["kept"] = 1;
    QVERIFY(f.store().set_search_text("kept", scope::connection));
    f.wait_for_query();
    bool busy = true;
    // The guard reports a running transfer. While it returns true, a change has to be refused
    // before it touches the query: the call returns false, one refusal is signalled, and the old
    // result stays.
    f.store().set_transfer_guard([&busy] { return busy; });
    QSignalSpy refusals(&f.store(), &nexo_store::cloud_switch_refused);
    QVERIFY(!f.store().set_search_text("other", scope::connection));
    QVERIFY(!f.store().set_filter_ids({"k1"}));
    QVERIFY(!f.store().clear_asset_query());
    QCOMPARE(refusals.size(), 3);
    QCOMPARE(f.store().query().text, QStringLiteral("kept"));
    QCOMPARE(f.store().query().assets.size(), 1);
    QCOMPARE(f.searches().size(), 1);
}

void test_nexo_store_queries::edits_of_a_query_result()
{
    query_fixture f;
    QSignalSpy changes(&f.store(), &nexo_store::listed_asset_changed);
    f.dam.search_hits["few"] = 5;
    QVERIFY(f.store().set_search_text("few", scope::connection));
    f.wait_for_query();
    // A complete result is edited in place.
    f.store().remove_listed_asset("a1", "hit-few-2");
    // The total falls with the list, from 5 to 4, so the shown count stays right without asking
    // the server.
    QCOMPARE(f.store().query().total, 4);
    QCOMPARE(f.store().query().assets.size(), 4);
    f.store().rename_listed_asset("a1", "hit-few-0", "renamed.jpg");
    QCOMPARE(f.store().query().assets[0].name, QStringLiteral("renamed.jpg"));
    QCOMPARE(changes.size(), 2);
    // The signal carries the connection, the asset and whether the listing is being read again.
    QCOMPARE(changes[0], (QVariantList{"a1", "hit-few-2", false}));
    QCOMPARE(f.searches().size(), 1);

    // A partial one is run again.
    f.dam.search_hits["lots"] = 150;
    QVERIFY(f.store().set_search_text("lots", scope::connection));
    f.wait_for_query();
    f.store().remove_listed_asset("a1", "hit-lots-3");
    QCOMPARE(changes.last(), (QVariantList{"a1", "hit-lots-3", true}));
    QTRY_COMPARE(f.searches().size(), 3);
    f.wait_for_query();

    // Another connection's asset changes nothing.
    f.store().rename_listed_asset("elsewhere", "hit-lots-0", "x.jpg");
    // The signal is still sent for a foreign connection, but without a new read. Asset ids are
    // matched together with their connection, so the shown name stays.
    QCOMPARE(changes.last(), (QVariantList{"elsewhere", "hit-lots-0", false}));
    QCOMPARE(f.store().query().assets[0].name, QStringLiteral("hit 0.jpg"));
}

void test_nexo_store_queries::edits_of_folder_listings()
{
    // 250 assets make the root span several pages, which the second half needs in order to catch
    // the listing between two of them.
    query_fixture f(true, 250);
    QSignalSpy changes(&f.store(), &nexo_store::listed_asset_changed);
    // The open folder is complete here: changed in place, nothing read.
    const int reads = f.store().n_open_folder_reads();
    f.store().rename_listed_asset("a1", fake_dam::asset_id("root", 1), "one.jpg");
    QCOMPARE(f.store().open_folder_assets()[1].name, QStringLiteral("one.jpg"));
    f.store().remove_listed_asset("a1", fake_dam::asset_id("root", 2));
    QCOMPARE(f.store().open_folder_assets().size(), 249);
    QCOMPARE(changes.last(), (QVariantList{"a1", fake_dam::asset_id("root", 2), false}));
    QCOMPARE(f.store().n_open_folder_reads(), reads);

    // While the open folder is paging, it is read again after its last page.
    bool renamed = false;
    // The signal with true marks the moment when a further page is on its way. The exchange lets
    // the rename happen once; otherwise the paging of the repeated read would rename again and
    // cause yet another read.
    QObject::connect(&f.store(), &nexo_store::loading_more_changed, &f.store(), [&](bool loading) {
        if (loading && !std::exchange(renamed, true))
            f.store().rename_listed_asset("a1", fake_dam::asset_id("root", 0), "zero.jpg");
    });
    QVERIFY(f.store().reread_open_folder());
    QTRY_VERIFY(renamed);
    QCOMPARE(changes.last(), (QVariantList{"a1", fake_dam::asset_id("root", 0), true}));
    // One read asked for above, and one that follows because of the rename during paging.
    QTRY_COMPARE(f.store().n_open_folder_reads(), reads + 2);
    QTRY_VERIFY(f.store().is_open_folder_complete());
}

void test_nexo_store_queries::fetched_assets_data()
{
    QTest::addColumn<QString>("answered_id");
    QTest::addColumn<bool>("read_again");
    // An empty answered_id leaves the fake server answering with the id that was asked for.
    QTest::newRow("same id: replaced in place") << "" << false;
    QTest::newRow("another id: read again") << "moved" << true;
}

void test_nexo_store_queries::fetched_assets()
{
    QFETCH(QString, answered_id);
    QFETCH(bool, read_again);
    query_fixture f;
    const QString id = fake_dam::asset_id("root", 1);
    if (!answered_id.isEmpty())
        f.dam.answered_ids[id] = answered_id;
    QSignalSpy changes(&f.store(), &nexo_store::listed_asset_changed);
    const int reads = f.store().n_open_folder_reads();
    f.store().fetch_listed_asset("a1", id);
    QTRY_COMPARE(changes.size(), 1);
    // The signal names the id that was requested, even when the server answered with "moved", so a
    // listener can find the entry it knows.
    QCOMPARE(changes[0], (QVariantList{"a1", id, read_again}));
    // Another id means the listed entry no longer fits, and a new read has already been counted
    // when the signal arrives.
    QCOMPARE(f.store().n_open_folder_reads(), reads + (read_again ? 1 : 0));
    if (!read_again)
        QCOMPARE(f.store().open_folder_assets()[1].name, "asset " + id + ".jpg");
}

void test_nexo_store_queries::refresh_without_a_usable_connection_fails()
{
    query_fixture f;
    f.dam.search_hits["cats"] = 2;
    QVERIFY(f.store().set_search_text("cats", scope::connection));
    f.wait_for_query();
    f.client->remove_connection("a1"); // the client no longer knows the open connection
    // The refresh fails at once, without a request to wait for. The query is marked as failed and
    // an empty, final result replaces the two hits shown before.
    QVERIFY(!f.store().refresh_shown_assets());
    QVERIFY(f.store().query().failed);
    QCOMPARE(f.results.last(), (QVariantList{0, 0, false, true}));
    // A new text is turned down as well, since there is no connection to search.
    QVERIFY(!f.store().set_search_text("dogs", scope::connection));
}

BL_TEST_MAIN(test_nexo_store_queries)
#include "test_nexo_store_queries.moc"
