/*
 * Runs the bar's context menu on asset tiles and between them, and follows the picked entries into
 * signals, the store and the requests the fake DAM receives. run_menu answers the menu itself;
 * renaming and deleting then open a dialog, which a handler in the fixture's other_dialog answers,
 * so that handler has to be set before the menu runs. While such a change is pending the tile has
 * transfer_active set and is held in the bar's changing_thumbs, and both have to be cleared
 * however the change ends. Message boxes collect in f.boxes, so an empty list means that no error
 * was shown.
 */
#include "bl_test_main.h"
#include "nexo_fetch_fixture.h"
#include "connector/nexo_handle.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"

#include <QAction>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace bl::test;

namespace {

// These flags make the menu offer both edit entries; an asset without them gets neither.
const QJsonObject both_edits{{"canRenameAsset", true}, {"canDeleteAsset", true}};

// Runs the bar's menu for a tile and picks the entry with that text (none when empty); returns
// the entries as "text", with " [off]" when disabled, " [x]" when checked and " {tip}" with a tooltip.
QStringList run_menu(nexo_file_bar& bar, widget_thumbnail* tile, const QString& pick = QString())
{
    QStringList shown;
    // `shown` is captured by reference, so the hook must not outlast this call; it is cleared as
    // soon as show_menu returns.
    vel::message_box::scripted_menu_answer = [&shown, pick](QMenu* menu) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                shown << "--";
                continue;
            }
            QString entry = a->text();
            if (!a->isEnabled())
                entry += " [off]";
            // The icon stands for the check mark: an entry with any icon counts as checked.
            if (!a->icon().isNull())
                entry += " [x]";
            // QAction::toolTip() falls back on the action's text when no tooltip was set, so a tip
            // equal to the text is left out.
            if (!a->toolTip().isEmpty() && a->toolTip() != a->text())
                entry += " {" + a->toolTip() + "}";
            shown << entry;
            // The pick is compared with the bare text, without the added marks. A disabled entry
            // can be picked too, which lets a test check that nothing comes of it.
            if (a->text() == pick)
                chosen = a;
        }
        return chosen;
    };
    bar.show_menu(tile, QPoint(10, 10));
    vel::message_box::scripted_menu_answer = nullptr;
    return shown;
}

// Answers the rename dialog with a text (or closes it when the text is null) and notes what it offered.
struct rename_answer
{
    explicit rename_answer(nexo_fetch_fixture& f, const QString& text) : typed(text)
    {
        // The handler keeps `this`, so the object has to stay alive at the same address for as
        // long as a rename dialog may open.
        f.other_dialog = [this](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>();
            if (!edit)
                return;
            // The offered text is read before the typed one replaces it.
            offered = edit->text();
            // Only a null text leaves the dialog unaccepted; an empty or blank one is still typed
            // in and accepted.
            if (typed.isNull())
                return;
            edit->setText(typed);
            d->accept();
        };
    }
    QString typed;
    QString offered;
};

} // namespace

class test_nexo_file_bar_menu : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy keeps signal arguments as variants, so the tile pointer's type has to be known to
    // Qt's meta-type system.
    void initTestCase() { qRegisterMetaType<widget_thumbnail*>(); }
    void open_entries_pick_a_rendition();
    void edit_entries_follow_capabilities_and_listing();
    void edit_entries_wait_for_the_final_listing();
    void between_tiles_refresh_and_clear();
    void rename_data();
    void rename();
    void rename_failure_and_cancel_end_the_change();
    void delete_asks_and_removes();
};

void test_nexo_file_bar_menu::open_entries_pick_a_rendition()
{
    nexo_fetch_fixture f;
    // The conversions have to be set before open(), which lists the assets.
    f.dam.add("a1", "photo.tif", "bytes").conversions =
        QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Web JPG"}, {"extension", "jpg"}},
                   QJsonObject{{"id", "r2"}, {"name", "Large"}, {"extension", "png"}}};
    f.open();
    widget_thumbnail* tile = f.tile("a1");
    QVERIFY(tile);
    QSignalSpy opens(f.bar.get(), &nexo_file_bar::thumbnail_open_requested);
    // With no earlier choice the original is the checked one. The extension is added in capitals
    // to "Large" but not to "Web JPG", whose name already contains it.
    QCOMPARE(run_menu(*f.bar, tile, "Open Large (PNG)"),
             (QStringList{"Open Original (TIF) [x]", "Open Web JPG", "Open Large (PNG)", "--", "Refresh"}));
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.first().at(0).value<widget_thumbnail*>(), tile);
    QCOMPARE(opens.first().at(1).toBool(), false);
    // The choice is kept both on the tile and in the store, under connection and asset id, and the
    // check mark moves with it.
    QCOMPARE(tile->chosen_rendition_id, QStringLiteral("r2"));
    QCOMPARE(f.store().chosen_rendition("c1", "a1"), QStringLiteral("r2"));
    QCOMPARE(run_menu(*f.bar, tile).mid(0, 3),
             (QStringList{"Open Original (TIF)", "Open Web JPG", "Open Large (PNG) [x]"}));

    // A running fetch disables the open entries but keeps the check mark. The disabled entry is
    // picked all the same, and the signal count has to stay at 1.
    tile->fetch_busy = true;
    QCOMPARE(run_menu(*f.bar, tile, "Open Web JPG").mid(0, 3),
             (QStringList{"Open Original (TIF) [off]", "Open Web JPG [off]", "Open Large (PNG) [off] [x]"}));
    QCOMPARE(opens.size(), 1);
}

void test_nexo_file_bar_menu::edit_entries_follow_capabilities_and_listing()
{
    nexo_fetch_fixture f;
    f.dam.add("a1", "one.jpg", "1").capabilities = both_edits;
    f.dam.add("a2", "two.jpg", "2").capabilities = QJsonObject{{"canRenameAsset", true}};
    f.dam.add("a3", "three.jpg", "3");
    f.open();
    // "a1" allows both edits, "a2" only renaming and "a3" neither, so the separator goes too once
    // no edit entry is left.
    QCOMPARE(run_menu(*f.bar, f.tile("a1")), (QStringList{"Rename Asset…", "Delete Asset…", "--", "Refresh"}));
    QCOMPARE(run_menu(*f.bar, f.tile("a2")), (QStringList{"Rename Asset…", "--", "Refresh"}));
    QCOMPARE(run_menu(*f.bar, f.tile("a3")), QStringList{"Refresh"});

    // A tile of a connection that is not the open one has no listed asset.
    widget_thumbnail* a1 = f.tile("a1");
    a1->origin.connection_id = "elsewhere";
    QCOMPARE(run_menu(*f.bar, a1), QStringList{"Refresh"});
    a1->origin.connection_id = "c1";

}

void test_nexo_file_bar_menu::edit_entries_wait_for_the_final_listing()
{
    // A first page of ten, then the re-listing of the whole folder never answers.
    nexo_fetch_fixture f;
    for (int i = 0; i < 12; ++i)
        f.dam.add(QString("a%1").arg(i), QString("asset %1.jpg").arg(i), "x").capabilities = both_edits;
    f.nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [&f](const recorded_request& r) {
        // Only a request for exactly ten assets is answered. Any other size, or a missing one,
        // which reads as 0, stalls, so the listing never becomes final.
        const int size = r.query().queryItemValue("size").toInt();
        if (size != 10)
            return scripted_reply::failing(fault::stall);
        const QJsonArray all = f.dam.listing();
        QJsonArray page;
        // Twelve assets were added, so the index stays inside the listing for a page of ten.
        for (int i = 0; i < size; ++i)
            page.append(all[i]);
        return scripted_reply::json(QJsonObject{{"folders", QJsonArray{}}, {"assets", page}, {"more", "10"}});
    });
    f.open(false);
    QVERIFY(!f.store().is_shown_listing_final());
    // The folder never completes here, so the test waits for the one tile it needs.
    QTRY_VERIFY(f.tile("a0"));
    QCOMPARE(run_menu(*f.bar, f.tile("a0")),
             (QStringList{"Rename Asset… [off] {Available once the folder has loaded.}",
                          "Delete Asset… [off] {Available once the folder has loaded.}", "--", "Refresh"}));
}

void test_nexo_file_bar_menu::between_tiles_refresh_and_clear()
{
    nexo_fetch_fixture f;
    f.dam.add("a1", "one.jpg", "1");
    f.open();
    // The count is taken before the refresh, as opening the folder has already caused reads.
    const int reads = f.nexo->count("/assets/folder/*");
    // A null tile stands for a click between the tiles.
    QCOMPARE(run_menu(*f.bar, nullptr, "Refresh"), QStringList{"Refresh"});
    QTRY_VERIFY(f.nexo->count("/assets/folder/*") > reads);
    f.store().set_search_text("cat", nexo_store::search_scope::open_folder);
    QVERIFY(f.store().has_asset_query());
    QCOMPARE(run_menu(*f.bar, nullptr, "Clear Search"), (QStringList{"Clear Search", "Refresh"}));
    // The search is dropped at once, without a wait.
    QVERIFY(!f.store().has_asset_query());
}

void test_nexo_file_bar_menu::rename_data()
{
    // "name" is the listed name and "typed" the dialog's answer; "offered" is what the dialog
    // should show, and an empty "sent" means that no request may go out. The last two columns are
    // the asset expected in the listing afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<fake_dam_assets::rename_answer>("answer");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("listed_id");
    QTest::addColumn<QString>("listed_name");
    using ra = fake_dam_assets::rename_answer;
    // The dialog offers "photo" without its suffix; " holiday " is trimmed and gets ".jpg" back,
    // so "holiday.jpg" is sent.
    QTest::newRow("suffix kept, same id") << "photo.jpg" << " holiday " << ra::same_id << "photo" << "holiday.jpg"
                                          << "a1" << "holiday.jpg";
    QTest::newRow("unchanged") << "photo.jpg" << "photo" << ra::same_id << "photo" << "" << "a1" << "photo.jpg";
    // Blanks trim to nothing, which counts as no change.
    QTest::newRow("empty") << "photo.jpg" << "  " << ra::same_id << "photo" << "" << "a1" << "photo.jpg";
    // ".zzq9" is not taken for a suffix, so the whole name is offered and the typed "memo.v2" is
    // sent with nothing added.
    QTest::newRow("no known suffix") << "notes.zzq9" << " memo.v2 " << ra::same_id << "notes.zzq9" << "memo.v2"
                                     << "a1" << "memo.v2";
    // The listing has to follow the DAM to the asset's new id.
    QTest::newRow("new id") << "photo.jpg" << "holiday" << ra::new_id << "photo" << "holiday.jpg" << "a1-renamed"
                            << "holiday.jpg";
    QTest::newRow("no asset") << "photo.jpg" << "holiday" << ra::no_asset << "photo" << "holiday.jpg" << "a1"
                              << "holiday.jpg";
}

Q_DECLARE_METATYPE(fake_dam_assets::rename_answer)

void test_nexo_file_bar_menu::rename()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(fake_dam_assets::rename_answer, answer);
    nexo_fetch_fixture f;
    f.dam.add("a1", name, "1").capabilities = both_edits;
    f.dam.rename = answer;
    f.open();
    rename_answer dialog(f, typed);
    run_menu(*f.bar, f.tile("a1"), "Rename Asset…");
    QFETCH(QString, offered);
    QCOMPARE(dialog.offered, offered);
    QFETCH(QString, sent);
    QFETCH(QString, listed_id);
    QFETCH(QString, listed_name);
    if (sent.isEmpty()) {
        // Nothing signals that a request was not sent, so a wrong one gets a short time to show up
        // first.
        QTest::qWait(20);
        QVERIFY(f.dam.renames().isEmpty());
        return;
    }
    QTRY_COMPARE(f.dam.renames().size(), 1);
    QCOMPARE(QJsonDocument::fromJson(f.dam.renames().first()).object().value("name").toString(), sent);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The macro evaluates the lambda anew on each try, so it sees the current listing. Id
            // and name must match in a listing that is also final; a match in a provisional one
            // keeps the wait going.
            for (const vel::nexo::asset& a : f.store().shown_assets())
                if (a.id == listed_id && a.name == listed_name)
                    return f.store().is_shown_listing_final();
            return false;
        }(),
        10000);
    QTRY_VERIFY(f.bar->changing_thumbs.isEmpty());
    // When the rename's answer carries no asset, the asset is read once to learn its new state.
    if (answer == fake_dam_assets::rename_answer::no_asset)
        QCOMPARE(f.dam.reads("a1"), 1);
    QVERIFY(f.boxes.isEmpty());
}

void test_nexo_file_bar_menu::rename_failure_and_cancel_end_the_change()
{
    nexo_fetch_fixture f;
    f.dam.add("a1", "photo.jpg", "1").capabilities = both_edits;
    f.dam.rename = fake_dam_assets::rename_answer::error;
    f.open();
    widget_thumbnail* tile = f.tile("a1");
    rename_answer dialog(f, "holiday");
    run_menu(*f.bar, tile, "Rename Asset…");
    // The tile is marked by the time the menu call returns, and until the change ends it offers no
    // second rename.
    QVERIFY(tile->transfer_active);
    QCOMPARE(f.bar->changing_thumbs.size(), 1);
    QCOMPARE(run_menu(*f.bar, tile).mid(0, 1), QStringList{"Rename Asset… [off]"});
    QTRY_COMPARE(f.boxes.size(), 1);
    // The DAM's own reason follows after a blank line, with its markup characters left as they
    // are.
    QCOMPARE(f.boxes.first(), "Rename Asset: The asset could not be renamed.\n\nThat <b>name</b> is taken.");
    QVERIFY(!tile->transfer_active);
    QVERIFY(f.bar->changing_thumbs.isEmpty());

    // A rename that ends cancelled (the client cancels only transfers today, so the handle is
    // ended here as it would) ends the change without a box.
    f.nexo->script("/assets/asset/*", {scripted_reply::failing(fault::stall)});
    // The rename_answer from above is still installed and answers this dialog too; the stalled
    // reply keeps the handle unfinished.
    run_menu(*f.bar, tile, "Rename Asset…");
    QTRY_COMPARE(f.dam.renames().size(), 2);
    QVERIFY(tile->transfer_active);
    for (vel::nexo::handle* h : f.client->findChildren<vel::nexo::handle*>())
        if (!h->finished) {
            // Both flags are set before the signal, so that its receivers see a handle that has
            // already ended.
            h->is_cancelled = h->finished = true;
            emit h->cancelled(h);
        }
    QTRY_VERIFY(f.bar->changing_thumbs.isEmpty());
    QVERIFY(!tile->transfer_active);
    QCOMPARE(run_menu(*f.bar, tile).mid(0, 1), QStringList{"Rename Asset…"});
    // The one box is still that of the failed rename.
    QCOMPARE(f.boxes.size(), 1);
}

void test_nexo_file_bar_menu::delete_asks_and_removes()
{
    nexo_fetch_fixture f;
    // The markup in the name shows whether the dialog displays names as plain text.
    f.dam.add("a1", "<b>one</b>.jpg", "1").capabilities = both_edits;
    f.dam.add("a2", "two.jpg", "2");
    f.open();
    const int total = f.store().shown_asset_count();
    QString defaults;
    QString message;
    bool confirm = false;
    // The handler captures by reference, so setting `confirm` later changes its answer without
    // installing it again.
    f.other_dialog = [&](QDialog* d) {
        for (button_round_quillon* b : d->findChildren<button_round_quillon*>()) {
            if (b->isDefault())
                defaults = b->text();
            if (confirm && b->text() == "Delete")
                b->click();
        }
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text().startsWith("Do you"))
                message = l->text() + (l->textFormat() == Qt::PlainText ? " [plain]" : "");
    };
    run_menu(*f.bar, f.tile("a1"), "Delete Asset…");
    // Cancel is the default button, so pressing Return does not delete.
    QCOMPARE(defaults, QStringLiteral("Cancel"));
    QCOMPARE(message, QStringLiteral("Do you really want to delete this asset?\n<b>one</b>.jpg\n\n"
                                     "Depending on the DAM, it goes to its trash or is deleted for good. [plain]"));
    QTest::qWait(20);
    QCOMPARE(f.dam.deletes("a1"), 0);

    confirm = true;
    widget_thumbnail* tile = f.tile("a1");
    run_menu(*f.bar, tile, "Delete Asset…");
    QVERIFY(tile->transfer_active);
    // The tile leaves the bar once the asset is deleted, so `tile` is not used after this point.
    QTRY_VERIFY(!f.tile("a1"));
    QCOMPARE(f.dam.deletes("a1"), 1);
    QCOMPARE(f.store().shown_asset_count(), total - 1);
    QTRY_VERIFY(f.bar->changing_thumbs.isEmpty());
    QVERIFY(f.boxes.isEmpty());
}

BL_TEST_MAIN(test_nexo_file_bar_menu)
#include "test_nexo_file_bar_menu.moc"
