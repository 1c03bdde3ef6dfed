/*
 * Checks how the store reads folder listings and keeps the folder tree in step with them. A folder
 * is first read with ten assets, and if there are more, it is listed again from the start at a
 * hundred per page. The fixture's fake DAM answers from f.dam.folders, unless a reply was scripted
 * for the path, which is used first. The fixture records listing results and folder states, so a
 * test can compare the whole course and not only its end. Since answers arrive through the event
 * loop, a test lets the first folder settle before it changes anything.
 */
#include "bl_test_main.h"
#include "nexo_listing_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTest>
#include <QUrl>

using namespace bl::test;
using screen = nexo_store::screen;

// Needed for the error column in the test data and for reading the enum back from a recorded
// signal.
Q_DECLARE_METATYPE(nexo_store::cloud_error)

class test_nexo_store_listings : public QObject
{
    Q_OBJECT

private slots:
    void first_ten_then_all_at_a_hundred();
    void listing_without_further_page_is_complete_at_once();
    void only_other_files_show_as_no_images();
    void reread_while_paging_reads_once_afterwards();
    void first_page_failures_data();
    void first_page_failures();
    void refused_switches_answer_once();
    void tree_rows_in_natural_order();
    void answers_after_a_rebuild_change_nothing();
    void failed_further_page_stalls_and_selecting_reads_again();
    void empty_first_page_with_more_is_loading();
    void stored_levels_show_before_any_answer();
    void reveal_by_names_data();
    void reveal_by_names();
};

void test_nexo_store_listings::first_ten_then_all_at_a_hundred()
{
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"Docs"}), 25};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    // After the bar was emptied for the read: 10, the rest of the re-listing, the whole folder.
    QVERIFY(f.results.size() >= 3);
    // Each entry holds the folders, the assets, whether they are added to those shown, and whether
    // the listing is final. Of 25 assets the first read brings 10, the second listing adds the
    // missing 15, and the last entry gives all 25 at once.
    QCOMPARE(f.results.mid(f.results.size() - 3),
             (QList<QVariantList>{{1, 10, false, false}, {1, 15, true, true}, {1, 25, false, true}}));
    // State 1 stands for the first read, 2 for loading more, and 0 for a folder at rest.
    QVERIFY(f.states.contains(1) && f.states.contains(2));
    QCOMPARE(f.states.last(), 0);
    const auto reads = f.reads();
    // Requests with size 1 are left out, as they don't belong to the two listing reads counted
    // here.
    const auto root_reads = std::count_if(reads.cbegin(), reads.cend(), [](const recorded_request& r) {
        return r.path().endsWith("/root") && r.query().queryItemValue("size") != "1";
    });
    QCOMPARE(root_reads, 2);
    QCOMPARE(reads.last().query().queryItemValue("size"), QStringLiteral("100"));
    // Without "more" the read starts at the beginning again and doesn't carry on after the tenth
    // asset.
    QVERIFY(!reads.last().query().hasQueryItem("more"));
    QVERIFY(f.store().is_open_folder_complete());
    QCOMPARE(f.store().status().listing_state, screen::listing::shown);
    QCOMPARE(f.store().shown_asset_count(), 25);
}

void test_nexo_store_listings::listing_without_further_page_is_complete_at_once()
{
    listing_fixture f;
    // Four assets fit into the first page of ten, so no read at a hundred may follow.
    f.dam.folders["root"] = {{}, 4};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    // Gives a needless second read the time to be sent before the requests are counted.
    QTest::qWait(20);
    QCOMPARE(f.results.last(), (QVariantList{0, 4, false, true}));
    const auto reads = f.reads();
    QCOMPARE(
        std::count_if(reads.cbegin(), reads.cend(),
                      [](const recorded_request& r) { return r.query().queryItemValue("size") == "10"; }),
        1);
    QCOMPARE(
        std::count_if(reads.cbegin(), reads.cend(),
                      [](const recorded_request& r) { return r.query().queryItemValue("size") == "100"; }),
        0);
}

void test_nexo_store_listings::only_other_files_show_as_no_images()
{
    listing_fixture f;
    // The third value sets the type of the assets. Three PDF files make the folder non-empty, yet
    // there is no image to show.
    f.dam.folders["root"] = {{}, 3, "application/pdf"};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    QCOMPARE(f.store().status().listing_state, screen::listing::no_images);
    // The state is compared right after the switch, so it must follow from the assets already held
    // and can't wait for a new read.
    f.store().set_show_only_images(false);
    QCOMPARE(f.store().status().listing_state, screen::listing::shown);
}

void test_nexo_store_listings::reread_while_paging_reads_once_afterwards()
{
    listing_fixture f;
    // 250 assets need three pages at a hundred, so at least two of them come with the delay set
    // below.
    f.dam.folders["root"] = {{}, 250};
    // Later pages come late, so the paging is still under way when the test looks.
    f.dam.folders["root"].later_pages_delay_ms = 200;
    f.open();
    QTRY_VERIFY(f.store().is_loading_listing() && f.store().open_folder_state() == 2);
    const int serial = f.store().n_open_folder_reads();
    const int sent = int(f.reads().size());
    // Both calls are accepted but start nothing while pages are still coming. They are merged into
    // a single read after the paging, so the read count goes up by one and not by two.
    QVERIFY(f.store().reread_open_folder());
    QVERIFY(f.store().reread_open_folder());
    QCOMPARE(f.store().n_open_folder_reads(), serial);
    QVERIFY(f.reads().size() <= sent + 1); // only the page already on its way
    QTRY_COMPARE(f.store().n_open_folder_reads(), serial + 1);
    QTRY_VERIFY(f.store().is_open_folder_complete() && !f.store().is_loading_listing());
    // Leaves time for a second read to show up, which would raise the count once more.
    QTest::qWait(30);
    QCOMPARE(f.store().n_open_folder_reads(), serial + 1);
}

void test_nexo_store_listings::first_page_failures_data()
{
    QTest::addColumn<scripted_reply>("answer");
    QTest::addColumn<nexo_store::cloud_error>("error");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("connector");
    // The 404 concerns only this folder, so the session stays ok and the folder gets state 3. The
    // 503 casts doubt on the connector: the session becomes unconfirmed and the folder goes back
    // to 0.
    QTest::newRow("404") << fake_connector::error_reply(404, "folder-not-found", "No.")
                         << nexo_store::cloud_error::path_not_available << 3
                         << int(nexo_store::nexo_state::ok);
    QTest::newRow("503") << fake_connector::error_reply(503, "busy", "Busy.")
                         << nexo_store::cloud_error::connection_failed << 0
                         << int(nexo_store::nexo_state::unconfirmed);
}

void test_nexo_store_listings::first_page_failures()
{
    QFETCH(scripted_reply, answer);
    QFETCH(nexo_store::cloud_error, error);
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"Docs"}), 2};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    QSignalSpy errors(&f.store(), &nexo_store::cloud_error_occurred);
    // Scripted only after the root is complete, so the failure hits the folder being selected and
    // not the opening.
    f.nexo->script("/assets/folder/id-Docs", {answer});
    f.store().select_folder("id-Docs", {}, {});
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors[0][0].value<nexo_store::cloud_error>(), error);
    QTEST(f.store().open_folder_state(), "state");
    QTEST(int(f.store().connector()), "connector");
    // No display path was passed to select_folder, so this one is put together from the names in
    // the tree.
    QCOMPARE(f.store().error_path(), QStringLiteral("Root > Docs"));
    // The failed folder ends with an empty and final result, so that no assets of the folder
    // before it stay in the bar.
    QCOMPARE(f.results.last(), (QVariantList{0, 0, false, true}));
}

void test_nexo_store_listings::refused_switches_answer_once()
{
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"A", "B", "C"}), 1};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    f.store().set_transfer_guard([] { return true; });
    QSignalSpy refusals(&f.store(), &nexo_store::cloud_switch_refused);
    // Several clicks in a row are answered by one refusal, which the test awaits. Switching the
    // connection differs: there each call is refused by itself.
    for (const char* id : {"id-A", "id-B", "id-C"})
        f.store().select_folder(id, {}, {});
    f.store().select_folder("root", {}, {}); // the open folder itself: nothing
    QCOMPARE(f.store().open_folder_id(), QStringLiteral("root"));
    QTRY_COMPARE(refusals.size(), 1);
    QTest::qWait(20);
    QCOMPARE(refusals.size(), 1);
    // The selection in the tree has to be back on the open folder, or tree and listing would show
    // different folders.
    const QModelIndex current = f.store().tree_selection()->currentIndex();
    QCOMPARE(current.data(nexo_store::folder_id_role).toString(), QStringLiteral("root"));
}

void test_nexo_store_listings::tree_rows_in_natural_order()
{
    listing_fixture f;
    // The names are out of order, differ in case and include an empty one. Numbers compare by
    // value, so 2 comes before 10, and the empty name is shown as "nameless".
    f.dam.folders["root"] = {folder_names({"Folder 10", "folder 2", "Folder 1", ""}), 0};
    f.dam.folders["id-Folder 1"] = {{}, 0};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    QStandardItemModel* model = f.store().tree_model();
    QCOMPARE(model->rowCount(), 1);
    QStandardItem* root = model->item(0);
    QCOMPARE(root->text(), QStringLiteral("Root"));
    // 256 is the value of Qt::UserRole, so this pins the folder id to that role. A plain data()
    // call would read the role after it.
    QCOMPARE(root->data(256).toString(), QStringLiteral("root"));
    QStringList names;
    for (int i = 0; i < root->rowCount(); ++i)
        names << root->child(i)->text();
    QCOMPARE(names, (QStringList{"Folder 1", "folder 2", "Folder 10", "nameless"}));

    const QModelIndex first = root->child(0)->index();
    // A row whose folder hasn't been read yet reports children, so that a view can offer to expand
    // it. Once it is known to be empty, it no longer does.
    QVERIFY(model->hasChildren(first)); // not filled yet
    f.store().read_folder("id-Folder 1", false);
    QTRY_VERIFY(first.data(nexo_store::children_loaded_role).toBool());
    QVERIFY(!model->hasChildren(first)); // filled and empty

    // A complete listing that lost a folder drops its row, keeping the others' items.
    QStandardItem* kept = root->child(1);
    f.dam.folders["root"] = {folder_names({"folder 2", "Folder 1"}), 0};
    f.store().reread_open_folder();
    QTRY_COMPARE(root->rowCount(), 2);
    QCOMPARE(root->child(1), kept);
}

void test_nexo_store_listings::answers_after_a_rebuild_change_nothing()
{
    listing_fixture f;
    f.dam.folders["root"] = {{}, 5};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    // The read before the rebuild answers late, and with other assets than the fresh one.
    fake_dam earlier;
    // Seven assets against five tell the two answers apart, and both numbers fit into one page of
    // ten.
    earlier.folders["root"] = {{}, 7};
    recorded_request first_page;
    first_page.target = "/api/v1/assets/folder/root?size=10";
    // Only one reply is scripted. The reread takes it, and the read after the rebuild gets the
    // fake DAM's current five assets.
    f.nexo->script("/assets/folder/root", {earlier.list_folder(first_page).with_delay(200)});
    QVERIFY(f.store().reread_open_folder());
    f.store().rebuild_folder_tree(false, false);
    QTRY_VERIFY(f.store().is_open_folder_complete());
    // Waits longer than the 200 ms delay, so the late answer has arrived by now. If it were still
    // applied, seven assets would be counted below.
    QTest::qWait(300);
    QCOMPARE(f.store().open_folder_assets().size(), 5);
    QVERIFY(!f.store().is_loading_listing());
}

void test_nexo_store_listings::failed_further_page_stalls_and_selecting_reads_again()
{
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"Docs"}), 1};
    f.dam.folders["id-Docs"] = {{}, 30};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    // The re-listing at 100 fails: the first ten stay shown, the folder counts as final.
    f.nexo->script("/assets/folder/id-Docs", {f.dam.list_folder([] {
                                                  recorded_request r;
                                                  r.target = "/api/v1/assets/folder/id-Docs?size=10";
                                                  return r;
                                              }()),
                                              fake_connector::error_reply(503, "busy", "Busy.")});
    f.store().set_shown_bar_folder("id-Docs");
    f.store().select_folder("id-Docs", {}, "Root > Docs");
    QTRY_VERIFY(!f.store().is_loading_listing());
    QCOMPARE(f.store().open_folder_assets().size(), 10);
    // Final but not complete: nothing more is on its way, yet the folder is known to lack assets.
    // This difference decides below whether selecting it reads again.
    QVERIFY(!f.store().is_open_folder_complete());
    QVERIFY(f.store().is_open_folder_final());
    QCOMPARE(f.store().open_folder_state(), 0);

    f.store().select_folder("root", {}, {});
    const int reads = int(f.reads().size());
    QTest::qWait(20);
    QCOMPARE(int(f.reads().size()), reads); // a complete folder is shown from memory
    // The incomplete folder is not taken from memory. The scripted replies are used up, so this
    // read succeeds and brings all 30 assets.
    f.store().select_folder("id-Docs", {}, "Root > Docs");
    QTRY_VERIFY(f.store().is_open_folder_complete());
    QCOMPARE(f.store().open_folder_assets().size(), 30);
}

void test_nexo_store_listings::empty_first_page_with_more_is_loading()
{
    listing_fixture f;
    f.dam.folders["root"] = {{}, 25};
    // The page holds nothing but promises more. The store has to go on reading and may not take
    // the folder for an empty one.
    f.nexo->script("/assets/folder/root",
                   {scripted_reply::json(QJsonObject{{"folders", QJsonArray{}}, {"assets", QJsonArray{}}, {"more", "10"}})});
    // The state while the listing is paging but holds no asset yet.
    QList<int> paging_empty;
    // Connected before open(), because the state in question lasts only until the next page
    // arrives and can't be looked up afterwards.
    QObject::connect(&f.store(), &nexo_store::status_changed, &f.store(), [&] {
        if (f.store().is_loading_listing() && f.store().open_folder_assets().isEmpty() &&
            f.store().status().listing_state != screen::listing::signed_out)
            paging_empty << f.store().open_folder_state();
    });
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    // Without this check the next one would also pass if the state had never been seen.
    QVERIFY(!paging_empty.isEmpty());
    QVERIFY(!paging_empty.contains(2)); // nothing shown yet, so never "loading more"
    QCOMPARE(f.store().open_folder_assets().size(), 25);
}

void test_nexo_store_listings::stored_levels_show_before_any_answer()
{
    listing_fixture f;
    // The saved state holds two tree levels, Root to Docs and Docs to 2024, and names 2024 as the
    // last open folder.
    QSettings().setValue(nexo_store::browse_state_settings_key,
                         R"({"version":3,"last_provider":"a1","dams":{"a1":{"provider_id":"archive",
                             "last_folder_id":"id-2024","expanded_folders":["root","id-Docs"],
                             "folder_tree":{"root":[{"id":"id-Docs","name":"Docs"}],
                                            "id-Docs":[{"id":"id-2024","name":"2024"}]}}}})");
    // No folder read gets an answer, so whatever the tree shows must come from the saved state.
    const scripted_reply never = scripted_reply::failing(fault::stall);
    f.nexo->script("/assets/folder/*", {never, never, never, never});
    QStringList expanded;
    // The expand signals are sent during restore(), so the listener has to be in place before it.
    QObject::connect(&f.store(), &nexo_store::folder_expand_changed, &f.store(),
                     [&](const QString& id, bool on) { if (on) expanded << id; });
    f.restore();
    QStandardItem* root = f.store().tree_model()->item(0);
    QVERIFY(root && root->rowCount() == 1);
    QStandardItem* docs = root->child(0);
    QCOMPARE(docs->text(), QStringLiteral("Docs"));
    QCOMPARE(docs->rowCount(), 1);
    QCOMPARE(docs->child(0)->text(), QStringLiteral("2024"));
    QVERIFY(expanded.contains("id-Docs") && expanded.contains("root"));
    // The last open folder is selected although it lies two levels down and its own listing hasn't
    // arrived.
    QCOMPARE(f.store().tree_selection()->currentIndex(), docs->child(0)->index());
    // The stored rows are only a stand-by: the tree still counts as loading until the connector
    // has answered.
    QVERIFY(f.store().is_tree_loading());
}

void test_nexo_store_listings::reveal_by_names_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("error_path"); // empty: found and opened
    // Ids starting with "nexo-path:" carry names and have to be matched to real folders. The
    // display path may begin with the root's name or leave it out, and both lead to id-2024.
    QTest::newRow("names below the root") << "nexo-path:Docs/2024" << "Docs > 2024" << "";
    QTest::newRow("with the root named") << "nexo-path:Docs/2024" << "Root > Docs > 2024" << "";
    QTest::newRow("unknown name") << "nexo-path:Docs/Gone" << "Docs > Gone" << "Root > Docs > Gone";
    // With no display path the id itself serves as the folder's name in the error.
    QTest::newRow("nothing known") << "nexo-path:x" << "" << "Root > nexo-path:x";
}

void test_nexo_store_listings::reveal_by_names()
{
    QFETCH(QString, folder);
    QFETCH(QString, display);
    QFETCH(QString, error_path);
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"Docs"}), 1};
    f.dam.folders["id-Docs"] = {folder_names({"2023", "2024"}), 0};
    f.dam.folders["id-2024"] = {{}, 3};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    QSignalSpy errors(&f.store(), &nexo_store::cloud_error_occurred);
    f.store().set_shown_bar_folder("id-2024");
    // The middle step is given by name as well, so Docs must be found before the folder below it
    // can be looked up.
    const QStringList id_path = display.isEmpty() ? QStringList{} : QStringList{"root", "nexo-path:Docs", folder};
    f.store().select_folder(folder, id_path, display);
    if (!error_path.isEmpty()) {
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors[0][0].value<nexo_store::cloud_error>(), nexo_store::cloud_error::path_not_available);
        QCOMPARE(f.store().error_path(), error_path);
        return;
    }
    // The open folder ends up with its real id, not with the "nexo-path:" one that was asked for.
    QTRY_COMPARE(f.store().open_folder_id(), QStringLiteral("id-2024"));
    QTRY_VERIFY(f.store().is_open_folder_complete());
    QCOMPARE(f.results.last(), (QVariantList{0, 3, false, true}));
    // The way to the folder is expanded too, or the selected row would be hidden in the tree.
    const QSet<QString> expanded = f.store().open_state().expanded_folders;
    QVERIFY(expanded.contains("id-Docs") && expanded.contains("id-2024"));
    QCOMPARE(f.store().folder_id_of(f.store().tree_selection()->currentIndex()), QStringLiteral("id-2024"));
    QVERIFY(errors.isEmpty());
}

BL_TEST_MAIN(test_nexo_store_listings)
#include "test_nexo_store_listings.moc"
