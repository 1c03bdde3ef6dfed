/*
 * Drives the file bar directly with listings and store states, and checks its tiles, hints,
 * breadcrumb and signals. Most tile tests call show_assets() twice and compare what survives: the
 * arguments after the listing say whether it is appended and whether it is complete. Tiles are
 * compared by pointer as well as by id, because a kept tile also keeps its preview and selection.
 * The selected tile and the message box hook are static and shared by the tests, so cleanup()
 * resets them after each one.
 */
#include "bl_test_main.h"
#include "dam/nexo_asset_tiles.h"
#include "nexo_bar_fixture.h"
#include "dam/nexo_search_box.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/message_box.h"
#include "dam/widget_thumbnail.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using bl::test::nexo_bar_fixture;

class test_nexo_file_bar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<widget_thumbnail*>(); }
    void cleanup();
    void without_store();
    void folding();
    void breadcrumb();
    void connection_failed_shows_hint_only();
    void dam_names_stay_plain_text();
    void reread_keeps_tiles_and_previews();
    void incomplete_reread_keeps_unlisted_tiles_complete_one_drops_them();
    void other_connection_replaces_tiles();
    void appended_page_follows_last_cloud_tile();
    void repeated_id_gives_one_tile_data();
    void repeated_id_gives_one_tile();
    void hover_hit_test_splits_gaps();

private:
    // Counts message boxes through a hook that captures this object, so the test that uses it sets
    // it to 0 first.
    int boxes = 0;
};

// Runs after each test. The hook may refer to local variables of the finished test, and the
// selected tile may have died with its bar, so both would dangle in the next test.
void test_nexo_file_bar::cleanup()
{
    vel::message_box::scripted_answer = nullptr;
    widget_thumbnail::widget_thumbnail_selected = nullptr;
}

void test_nexo_file_bar::without_store()
{
    // With false the bar gets no store, as before a login, and must still build and show its hint.
    nexo_bar_fixture fx(false);
    QCOMPARE(fx.bar->hint(), QStringLiteral("Log in to Nexo to start."));
    auto* images_only = fx.bar->findChild<checkbox_quillon*>();
    QVERIFY(images_only && !images_only->isChecked());
    QCOMPARE(fx.bar->height(), 124);
    QVERIFY(fx.bar->findChild<nexo_search_box*>()->isHidden());
    // The button has no name to search for, so it is found by its tooltip.
    for (QPushButton* b : fx.bar->findChildren<QPushButton*>())
        if (b->toolTip() == QStringLiteral("Refresh"))
            b->click(); // does nothing without a store
}

void test_nexo_file_bar::folding()
{
    nexo_bar_fixture fx;
    QSignalSpy changed(fx.bar.get(), &nexo_file_bar::collapsed_changed);
    fx.bar->set_collapsed(true);
    QVERIFY(fx.bar->is_collapsed());
    QCOMPARE(fx.bar->height(), 12);
    QVERIFY(fx.bar->findChild<QWidget*>("widget_cloud_bar_header")->isHidden());
    // Folding from code is silent. The signal is kept for clicks, as the end of this test shows.
    QCOMPARE(changed.size(), 0);
    fx.bar->set_collapsed(false);
    QCOMPARE(fx.bar->height(), 124);

    // A blocked fold leaves the bar open and still says so.
    fx.bar->set_collapse_blocked([] { return true; });
    QPushButton* fold = nullptr;
    // The fold button is recognised by being checkable and 18 by 9 pixels, so changing its size
    // breaks this search.
    for (QPushButton* b : fx.bar->findChildren<QPushButton*>())
        if (b->isCheckable() && b->size() == QSize(18, 9))
            fold = b;
    QVERIFY(fold);
    fold->click();
    QVERIFY(!fx.bar->is_collapsed());
    // A checkable button flips itself when clicked. The signal must therefore come even though
    // nothing was folded, carrying false so that listeners learn the bar is still open.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
}

void test_nexo_file_bar::breadcrumb()
{
    nexo_bar_fixture fx;
    fx.bar->refresh_breadcrumb();
    QCOMPARE(fx.bar->breadcrumb_text(), QStringLiteral("Nexo"));

    // The connection is shown by its provider's label, its open folder with the listing's count.
    fx.f.provider_list = QJsonArray{bl::test::provider_json("archive", "Photos")};
    fx.f.nexo->on("/assets/folder/root", bl::test::fake_connector::auth::nexo_and_provider,
                  [](const bl::test::recorded_request&) {
                      // The second asset has no name on purpose: its crumb below has to fall back
                      // to the id.
                      const QJsonArray assets{
                          QJsonObject{{"id", "id1"}, {"name", "cat.jpg"}, {"mimeType", "image/png"}},
                          QJsonObject{{"id", "id2"}, {"mimeType", "image/png"}}};
                      return bl::test::scripted_reply::json(
                          QJsonObject{{"folders", QJsonArray{}}, {"assets", assets}});
                  });
    fx.f.restore();
    QTRY_COMPARE(fx.bar->thumbnails().size(), 2);
    // Two tiles alone do not prove that the listing has ended. While the total is unknown, the
    // count has a plus sign and would not match.
    QTRY_VERIFY(fx.f.store().is_open_folder_complete());
    const QString folder = QStringLiteral("Nexo / Photos > Root (2 results)");
    QTRY_COMPARE(fx.bar->breadcrumb_text(), folder);
    fx.bar->set_hovered_thumbnail(fx.bar->thumbnails().at(1));
    QCOMPARE(fx.bar->breadcrumb_text(), folder + " > id2");
    fx.bar->set_hovered_thumbnail(nullptr);
    // Set only after the hovered tile is cleared, so the last crumb must come from this name.
    fx.bar->set_workspace_crumb("local.png");
    QCOMPARE(fx.bar->breadcrumb_text(), folder + " > local.png");
}

void test_nexo_file_bar::connection_failed_shows_hint_only()
{
    nexo_bar_fixture fx;
    vel::message_box::scripted_answer = [this](QDialog*) { ++boxes; };
    boxes = 0;
    // The state is set first and the error signalled after it. With no folder request waiting, the
    // hint is enough and a box would only disturb.
    fx.f.store().apply_connection_failed();
    emit fx.f.store().cloud_error_occurred(nexo_store::cloud_error::connection_failed);
    QCOMPARE(boxes, 0);
    QCOMPARE(fx.bar->hint(), QStringLiteral("Connection failed."));

    // Now the user has asked for a folder and is waiting for it, so the same error must be
    // answered with a box.
    fx.f.store().open_recent_folder("archive", "f1", {}, "Root > F1", QString()); // waits for Nexo
    emit fx.f.store().cloud_error_occurred(nexo_store::cloud_error::connection_failed);
    QCOMPARE(boxes, 1);
}

void test_nexo_file_bar::dam_names_stay_plain_text()
{
    nexo_bar_fixture fx;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The hook sees the dialog in place of the user and copies its text and format, because the
    // box may be gone when they are compared.
    vel::message_box::scripted_answer = [&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        shown = box->text();
        format = box->textFormat();
    };
    fx.f.restore();
    // The first listing must be finished, so that the 404 below belongs to the selected folder
    // alone.
    QTRY_VERIFY(fx.f.store().is_open_folder_complete());
    fx.f.nexo->script("/assets/folder/id-x",
                      {bl::test::fake_connector::error_reply(404, "folder-not-found", "No.")});
    fx.f.store().select_folder("id-x", {}, "<b>x</b>");
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(shown, QStringLiteral("The selected cloud folder could not be opened:\n\nRoot > <b>x</b>"));
    QCOMPARE(format, Qt::PlainText);
    // Labels guess the format by default and would render a name such as <b>x</b> as bold text, so
    // each label in the bar must be set to plain text.
    for (QLabel* label : fx.bar->findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void test_nexo_file_bar::reread_keeps_tiles_and_previews()
{
    nexo_bar_fixture fx;
    QList<vel::nexo::asset> listing = fx.assets(3);
    fx.bar->show_assets("a1", listing, false, true);
    const QList<widget_thumbnail*> before = fx.bar->thumbnails();
    // Every first preview in place: a late one would fill the reloading tile.
    for (widget_thumbnail* tile : before)
        QTRY_VERIFY(!tile->image.isNull());
    // The baseline of thumbnail requests, taken once the first previews are in, so that the later
    // difference counts only reloads.
    const int served = fx.thumbs.count(*fx.f.nexo);

    listing[0].name = "renamed.png";
    listing[1].version = 2;
    fx.bar->show_assets("a1", listing, false, true);
    // The same pointers in the same order: a re-read updates the tiles and does not rebuild them.
    QCOMPARE(fx.bar->thumbnails(), before);
    QCOMPARE(before.at(0)->toolTip(), QStringLiteral("renamed.png"));
    QVERIFY(!before.at(0)->image.isNull()); // a new name keeps the preview
    QVERIFY(before.at(1)->image.isNull());  // a new version loads it again
    QTRY_VERIFY(!before.at(1)->image.isNull());
    // Of three tiles only the one with the new version is fetched again, so the count grows by
    // one.
    QTRY_COMPARE(fx.thumbs.count(*fx.f.nexo), served + 1);
}

void test_nexo_file_bar::incomplete_reread_keeps_unlisted_tiles_complete_one_drops_them()
{
    nexo_bar_fixture fx;
    const QList<vel::nexo::asset> all = fx.assets(4);
    fx.bar->show_assets("a1", all, false, true);
    widget_thumbnail* first = fx.bar->thumbnails().at(0);
    widget_thumbnail::widget_thumbnail_selected = first;
    QSignalSpy selection(fx.bar.get(), &nexo_file_bar::selection_changed);

    // An incomplete listing cannot prove that a0 and a1 are gone. The listed tiles move to the
    // front and the others follow in their old order, giving a2, a3, a0, a1.
    fx.bar->show_assets("a1", {all.at(2), all.at(3)}, false, false);
    QCOMPARE(fx.tile_ids(), (QStringList{"a2", "a3", "a0", "a1"}));
    // The selected a0 was not listed but is still there, so the selection must not change.
    QCOMPARE(selection.size(), 0);

    // A guarded pointer turns null when the tile is destroyed, which a plain pointer could not
    // show.
    QPointer<widget_thumbnail> dropped(first);
    // The same two assets, now as a complete listing: the missing tiles go, and losing the
    // selected one is announced with a null tile.
    fx.bar->show_assets("a1", {all.at(2), all.at(3)}, false, true);
    QCOMPARE(fx.tile_ids(), (QStringList{"a2", "a3"}));
    QCOMPARE(selection.size(), 1);
    QCOMPARE(selection.at(0).at(0).value<widget_thumbnail*>(), nullptr);
    // Awaited because the tile may be deleted only once the event loop runs.
    QTRY_VERIFY(!dropped);
}

void test_nexo_file_bar::other_connection_replaces_tiles()
{
    nexo_bar_fixture fx;
    fx.f.add_connection("b1", "vault");
    fx.bar->show_assets("a1", fx.assets(2), false, true);
    const QList<widget_thumbnail*> old = fx.bar->thumbnails();
    widget_thumbnail::widget_thumbnail_selected = old.at(1);
    QSignalSpy selection(fx.bar.get(), &nexo_file_bar::selection_changed);
    // The ids a0 and a1 occur in both listings, but an id counts only within its connection, so
    // all the tiles must be new ones.
    fx.bar->show_assets("b1", fx.assets(3), false, true);
    QCOMPARE(fx.tile_ids(), (QStringList{"a0", "a1", "a2"}));
    for (widget_thumbnail* tile : fx.bar->thumbnails())
        QVERIFY(!old.contains(tile));
    // The selected asset was listed by the other connection: not the same asset.
    QCOMPARE(selection.size(), 1);
    QCOMPARE(selection.at(0).at(0).value<widget_thumbnail*>(), nullptr);

    // An empty connection with an empty listing clears the bar.
    fx.bar->show_assets(QString(), {}, false, true);
    QVERIFY(fx.bar->thumbnails().isEmpty());
}

void test_nexo_file_bar::appended_page_follows_last_cloud_tile()
{
    nexo_bar_fixture fx;
    QList<vel::nexo::asset> first = fx.assets(2);
    fx.bar->show_assets("a1", first, false, false);
    widget_thumbnail* ghost = nexo_asset::make_upload_thumbnail(fx.bar.get());
    fx.bar->add_upload_slot(ghost, 2);
    widget_thumbnail* kept = fx.bar->thumbnails().at(1);

    first[1].name = "changed.png";
    // The page repeats a1 under a new name and adds b0. The known tile is updated where it stands,
    // and only b0 gets a new one.
    fx.bar->show_assets("a1", {first.at(1), fx.asset("b0", "b0.png")}, true, true);
    QCOMPARE(fx.tile_ids(), (QStringList{"a0", "a1", "b0"}));
    QCOMPARE(fx.bar->thumbnails().at(1), kept);
    QCOMPARE(kept->toolTip(), QStringLiteral("changed.png"));
    QBoxLayout* row = fx.bar->thumbnail_layout();
    // Positions are read from the layout because thumbnails() leaves the placeholder out. The row
    // is now a0, a1, b0, ghost.
    const int ghost_at = row->indexOf(ghost);
    QCOMPARE(ghost_at, row->indexOf(fx.bar->thumbnails().at(2)) + 1);

    // A rebuild keeps the placeholder last, also with fewer tiles.
    fx.bar->show_assets("a1", {first.at(0)}, false, true);
    QCOMPARE(row->indexOf(ghost), row->indexOf(fx.bar->thumbnails().at(0)) + 1);
    QCOMPARE(fx.bar->drop_index(QPoint(0, 60)), 0);
    // One tile is left, so index 1 is where the ghost already stands, and the move reports that
    // nothing changed.
    QVERIFY(!fx.bar->move_upload_slot(ghost, 1));
}

void test_nexo_file_bar::repeated_id_gives_one_tile_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("reconcile");
    QTest::newRow("fresh listing") << false << false;
    QTest::newRow("re-read") << false << true;
    QTest::newRow("further page") << true << false;
}

void test_nexo_file_bar::repeated_id_gives_one_tile()
{
    QFETCH(bool, append);
    QFETCH(bool, reconcile);
    nexo_bar_fixture fx;
    // The re-read and the further page need something listed before them. Without this first call,
    // every row would test a fresh listing.
    if (append || reconcile)
        fx.bar->show_assets("a1", {fx.asset("x", "x.png")}, false, false);
    // The id d comes twice with e between them, so comparing neighbours alone would not find the
    // repeat.
    const QList<vel::nexo::asset> twice = {fx.asset("d", "d.png"), fx.asset("e", "e.png"), fx.asset("d", "d.png")};
    fx.bar->show_assets("a1", twice, append, true);
    QCOMPARE(fx.tile_ids().count("d"), 1);
    QCOMPARE(fx.tile_ids().count("e"), 1);
}

void test_nexo_file_bar::hover_hit_test_splits_gaps()
{
    nexo_bar_fixture fx;
    fx.bar->show_assets("a1", fx.assets(2), false, true);
    // The tiles get their final geometry from the layout only when pending events run. Before
    // that, the rectangles below would be wrong.
    QCoreApplication::processEvents();
    const QList<widget_thumbnail*> tiles = fx.bar->thumbnails();
    const QRect a(tiles.at(0)->mapToGlobal(QPoint(0, 0)), tiles.at(0)->size());
    const QRect b(tiles.at(1)->mapToGlobal(QPoint(0, 0)), tiles.at(1)->size());
    // QRect::right() is the last pixel inside. If tile a ends at 99 and b starts at 104, the gap
    // is 100 to 103 and the middle is 102: 101 still belongs to a, 102 to b.
    const int middle = (a.right() + b.left() + 1) / 2;
    QCOMPARE(fx.bar->thumb_under_cursor(QPoint(middle - 1, a.center().y())), tiles.at(0));
    QCOMPARE(fx.bar->thumb_under_cursor(QPoint(middle, a.center().y())), tiles.at(1));
    // Only the gap between tiles is shared out. One pixel outside the row's ends or below a tile
    // hits nothing.
    QCOMPARE(fx.bar->thumb_under_cursor(QPoint(a.left() - 1, a.center().y())), nullptr);
    QCOMPARE(fx.bar->thumb_under_cursor(QPoint(b.right() + 1, a.center().y())), nullptr);
    QCOMPARE(fx.bar->thumb_under_cursor(QPoint(a.center().x(), a.bottom() + 1)), nullptr);
}

BL_TEST_MAIN(test_nexo_file_bar)
#include "test_nexo_file_bar.moc"
