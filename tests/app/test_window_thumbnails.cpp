/*
 * Drives the thumbnail bar of a main window: sorting, selection and marks, folder changes, the
 * breadcrumb, and what the view shows. A case writes pictures to temporary folders, starts a
 * window there, sends it clicks, keys or menu events, and compares tiles, shown file and crumb.
 * Tiles, thumbnails and ratings can arrive through the event loop after the call that caused them,
 * hence the many QTRY checks. Menus and dialogs are answered by hooks that must be in place before
 * the click.
 */
#include "bl_test_main.h"
#include "connected_window.h"
#include "relay_fixture.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "bridges/exiftool.h"
#include "dam/thumbnail_bar_icon.h"
#include "dam/thumbnail_button_events.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/widget_image_area.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Writes an 8 by 6 picture, the size that later checks expect in full_size. A failed check fails
// the running test but returns only from this helper.
void write_png(const QString& path, const QDateTime& modified = {})
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
    // The time is set after the picture was written, as writing would set it anew. Without a valid
    // date the file keeps the time of its writing.
    if (modified.isValid()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// Lists the names in the order of the tiles, so one comparison covers the number of tiles, their
// files and the sorting.
QStringList row_names(MainWindow& window)
{
    QStringList names;
    for (widget_thumbnail* tile : window.folder().local_row_tiles())
        names << QFileInfo(tile->path).fileName();
    return names;
}

// Empty when the view shows no file, since an empty path has an empty file name.
QString shown_name(const MainWindow& window)
{
    return QFileInfo(window.image_view().shown_file()).fileName();
}

// Reads the whole crumb from a property and not from what the label displays.
QString local_crumb(const MainWindow& window)
{
    return window.folder().breadcrumb_label()->property("label_full_text").toString();
}

// A window started on the folder, its start-up done and every thumbnail of the bar delivered.
std::unique_ptr<MainWindow> window_on(const QString& folder, const QVariantMap& stored = {})
{
    auto window = bl::test::make_window_on_folder(folder, stored);
    // Both conditions are needed: the view is ready when start-up is done, and the icon stops
    // being busy when the thumbnails are in. After a timeout there is only a warning, and the case
    // goes on to its own checks.
    if (!QTest::qWaitFor([&] { return window->image_view().ready() && !window->folder().bar_icon()->is_busy(); }))
        qWarning("The window on %s did not settle", qPrintable(folder));
    return window;
}

void click(QWidget* widget, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, widget->rect().center());
}

// Clicks go to the tile's click area, while open_tile_menu sends its event to the tile itself.
void click_tile(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers = {})
{
    click(tile->click_area(), modifiers);
}

// Keys reach the window's shortcuts as the view's, where no text field takes them.
void press(MainWindow& window, Qt::Key key)
{
    // Qt runs window shortcuts only in the active window, so a key sent before the activation
    // would do nothing.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.image_view().area(), key);
}

// Picks, in the next menu the window runs, the first action (submenus included) that matches.
struct menu_choice
{
    // The hook lasts as long as this object, so cases give it a block of its own around the click
    // that opens the menu. The condition is copied into the hook.
    explicit menu_choice(std::function<bool(const QAction*)> matches)
    {
        vel::message_box::scripted_menu_answer = [matches](QMenu* menu) -> QAction* {
            // The menus form a queue, so the search goes level by level: a match at the top level
            // wins over one in a submenu, even if the submenu stands above it. An action that
            // opens a submenu is never a match itself; its menu is queued for later.
            QList<QMenu*> menus{menu};
            while (!menus.isEmpty()) {
                for (QAction* action : menus.takeFirst()->actions()) {
                    if (action->menu())
                        menus << action->menu();
                    else if (matches(action))
                        return action;
                }
            }
            // No match means no choice, as if the user had closed the menu.
            return nullptr;
        };
    }
    // Clearing the hook keeps this choice from answering a later menu.
    ~menu_choice() { vel::message_box::scripted_menu_answer = nullptr; }
};

// The event carries the tile's centre in both local and global coordinates. It is handled before
// sendEvent returns, so a menu_choice need only live until then.
void open_tile_menu(widget_thumbnail* tile)
{
    const QPoint at = tile->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tile->mapToGlobal(at));
    QCoreApplication::sendEvent(tile, &event);
}

} // namespace

class test_window_thumbnails : public QObject
{
    Q_OBJECT

private slots:
    // Done once, before any window loads a thumbnail; the case on stored ratings writes its tags
    // through exiftool and expects them back with the thumbnails.
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }

    // The selected tile and the anchor are static, shared by all windows, so each case starts by
    // emptying what the one before may have left.
    void init()
    {
        widget_thumbnail::widget_thumbnail_selected = nullptr;
        widget_thumbnail::widget_thumbnail_newest_selected = nullptr;
    }

    // Checks by pointer that re-sorting and folder changes keep the existing tiles instead of
    // building new ones, which would lose what a tile holds.
    void bar_follows_the_folder_and_its_sorting()
    {
        QTemporaryDir dir;
        // The times are chosen so that the two orders differ: a is newest, then c, then b. By name
        // the row is a, b, c, and by modification, newest first, it is a, c, b.
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        write_png(dir.filePath("a.png"), base.addSecs(30));
        write_png(dir.filePath("b.png"), base.addSecs(10));
        write_png(dir.filePath("c.png"), base.addSecs(20));
        // Not a picture, so it must get no tile.
        QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
        auto window = window_on(dir.path());
        QCOMPARE(row_names(*window), QStringList({"a.png", "b.png", "c.png"}));
        const QList<widget_thumbnail*> before = window->folder().local_row_tiles();

        // A new order from the tile menu only moves the same tiles.
        {
            // The entry is found by the data it carries, so its wording does not matter here.
            menu_choice sorting([](const QAction* a) { return a->data().toString() == "modification"; });
            open_tile_menu(before[0]);
        }
        QCOMPARE(row_names(*window), QStringList({"a.png", "c.png", "b.png"}));
        QList<widget_thumbnail*> after = window->folder().local_row_tiles();
        // Sets ignore the order, so this holds only if the very same tile objects are still in
        // use.
        QCOMPARE(QSet<widget_thumbnail*>(after.begin(), after.end()),
                 QSet<widget_thumbnail*>(before.begin(), before.end()));
        // The three tiles take places 0 to 2 of the layout, so the spacer must still follow them
        // at place 3.
        QVERIFY(window->folder().thumbnail_scroll()->widget()->layout()->itemAt(3)->spacerItem());

        // A new file adds one tile, a deleted one takes its tile away; the others stay.
        {
            menu_choice sorting([](const QAction* a) { return a->data().toString() == "name"; });
            open_tile_menu(before[0]);
        }
        write_png(dir.filePath("d.png"));
        QVERIFY(QFile::remove(dir.filePath("b.png")));
        QTRY_COMPARE(row_names(*window), QStringList({"a.png", "c.png", "d.png"}));
        after = window->folder().local_row_tiles();
        // In the first order before[0] is a.png and before[2] is c.png, so both must have kept
        // their tiles. before[1] belonged to the deleted b.png and is not touched again.
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], before[2]);
    }

    // A large folder does not wait for all its tiles: the first are there at once and the rest follow,
    // every tile shown in name order with its thumbnail, the bar busy until the last has come; the
    // shown picture's tile, one of the last, is selected and scrolled to once it is there.
    void large_folder_fills_the_bar_a_part_at_a_time()
    {
        QTemporaryDir dir;
        QStringList names;
        for (int i = 0; i < 150; ++i) {
            // Three digits with leading zeros make the name order equal to the number order:
            // p009.png comes before p010.png.
            names << QString("p%1.png").arg(i, 3, 10, QChar('0'));
            write_png(dir.filePath(names.last()));
        }
        const QString shown = dir.filePath(names[140]);
        auto window = bl::test::make_window_on_folder(dir.path(), {{"image_loaded", shown}});
        // Read right after the start, before this test waits for anything: more than 20 tiles, but
        // fewer than all 150, must be there.
        const int at_once = int(window->folder().local_row_tiles().size());
        QVERIFY(at_once > 20);
        QVERIFY(at_once < names.size());
        QVERIFY(window->folder().bar_icon()->is_busy());

        QTRY_VERIFY_WITH_TIMEOUT(!window->folder().bar_icon()->is_busy(), 60000);
        QCOMPARE(row_names(*window), names);
        // A tile counts as finished only with its picture and the full size read from the file,
        // not merely by having its place in the row.
        for (const widget_thumbnail* tile : window->folder().local_row_tiles()) {
            QVERIFY2(tile->isVisible(), qPrintable(tile->path));
            QCOMPARE(tile->full_size, QSize(8, 6));
            QVERIFY(!tile->image.isNull());
        }
        // The tile at index 140 comes late, so the selection can only follow once it exists.
        QTRY_VERIFY(widget_thumbnail::widget_thumbnail_selected);
        QCOMPARE(widget_thumbnail::widget_thumbnail_selected->path, shown);
        // A tile that is scrolled out of the bar has an empty visible region, so this shows that
        // the bar has scrolled to it.
        QTRY_VERIFY(!widget_thumbnail::widget_thumbnail_selected->visibleRegion().isEmpty());
    }

    // Every way to another folder shows that folder's files in the bar and its name in the crumb, and
    // the old folder's thumbnails, cancelled, are no longer waited for.
    void folder_change_rebuilds_the_bar_data()
    {
        // Each row names one way for the user to reach another folder; the body turns that word
        // into clicks and expects the same outcome for all.
        QTest::addColumn<QString>("way");
        QTest::newRow("Select Project Folder") << "select";
        QTest::newRow("recent folders menu") << "recent";
        QTest::newRow("drop from another folder") << "drop";
        QTest::newRow("folder question of the first Create") << "create";
    }
    void folder_change_rebuilds_the_bar()
    {
        QFETCH(QString, way);
        QTemporaryDir old_folder;
        QTemporaryDir new_folder;
        // Pictures large enough that their thumbnails are still loading when the folder changes.
        for (int i = 0; i < 12; ++i)
            bl::test::write_png(old_folder.filePath(QString("old %1.png").arg(i)), {1600, 1200}, Qt::darkRed);
        write_png(new_folder.filePath("n1.png"));
        write_png(new_folder.filePath("n2.png"));
        // The Create button asks for a folder when none is open, so that row starts without one:
        // no tiles and an idle icon. The other rows start with 12 tiles whose thumbnails are still
        // loading.
        const bool from_none = way == "create";
        auto window = bl::test::make_window_on_folder(
            from_none ? QString() : old_folder.path(),
            {{"project_folder_previous", QStringList{old_folder.path(), new_folder.path()}}});
        QCOMPARE(window->folder().local_row_tiles().size(), from_none ? 0 : 12);
        // Guards the test itself: if the old thumbnails were already loaded, the folder change
        // would have nothing to cancel.
        QCOMPARE(window->folder().bar_icon()->is_busy(), !from_none);

        scripted_boxes boxes;
        // Answers the folder dialog with the new folder where the chosen way opens one.
        boxes.other_dialog = bl::test::choose_folder(new_folder.path());
        if (way == "select") {
            click(window->folder().select_folder_button());
        } else if (way == "recent") {
            const QString name = QFileInfo(new_folder.path()).fileName();
            // The entry needs only to contain the folder's name, so it may show more than that.
            // The name is captured by copy, as the hook runs later.
            menu_choice entry([name](const QAction* a) { return a->text().contains(name); });
            click(window->folder().recent_folders_menu_button());
        } else if (way == "drop") {
            bl::test::drop_on_view(*window, new_folder.filePath("n2.png"));
        } else {
            click(window->header().create_button());
        }

        QTRY_COMPARE(row_names(*window), QStringList({"n1.png", "n2.png"}));
        // QFileInfo compares the files and not the spelling of their paths, so a symbolic link in
        // the temporary path does no harm.
        QCOMPARE(QFileInfo(window->folder().project_folder()), QFileInfo(new_folder.path()));
        // Only the start is compared, because the name of a shown file may follow the folder.
        QVERIFY(local_crumb(*window).startsWith(
            "Local Assets > " + QDir::toNativeSeparators(QFileInfo(new_folder.path()).absoluteFilePath())));
        // If the cancelled thumbnails of the old folder were still counted, the icon would stay
        // busy and this would time out.
        QTRY_VERIFY(!window->folder().bar_icon()->is_busy());
        QVERIFY(window->folder().bar_icon()->toolTip().isEmpty());
    }

    // Ratings stored in the files come with their thumbnails and order the row.
    void stored_ratings_arrive_with_the_thumbnails()
    {
        QTemporaryDir dir;
        write_png(dir.filePath("a.png"));
        write_png(dir.filePath("b.png"));
        // Written before the window starts, so the rating can reach the tile only by being read
        // from the file.
        QVERIFY(vel::exiftool::write_tags(dir.filePath("b.png"), {{"Rating", "3"}}));
        auto window = window_on(dir.path(), {{"thumbnail_sorting", "rating"}});
        const QList<widget_thumbnail*> row = window->folder().local_row_tiles();
        QCOMPARE(row.size(), 2);
        // The ratings come with the thumbnails, so the row may be re-sorted after its first
        // display. b.png with 3 stars goes before a.png with none, the reverse of the name order.
        QTRY_COMPARE(row_names(*window), QStringList({"b.png", "a.png"}));
        QCOMPARE(window->folder().local_row_tiles()[0]->star_rating, 3);
        QCOMPARE(window->folder().local_row_tiles()[1]->star_rating, 0);
        QCOMPARE(window->folder().local_row_tiles()[0]->full_size, QSize(8, 6));
        QVERIFY(!window->folder().local_row_tiles()[0]->load_failed);
    }

    // A timer scans the folder for new files. The case waits for whole scans, so that "nothing
    // opened" is checked after the window had its chance to open something.
    void newcomers_open_once()
    {
        QTemporaryDir dir;
        write_png(dir.filePath("old.png"));
        auto window = window_on(dir.path());
        QSignalSpy scans(&window->folder().newcomer_timer(), &QTimer::timeout);
        // Forgets earlier scans and waits up to three seconds for the next, so the scan that ends
        // the wait comes after whatever the case did before.
        const auto next_scan = [&] {
            scans.clear();
            QVERIFY(scans.wait(3000));
        };
        // What was there at start never opens, nor does a file while it is empty.
        QFile(dir.filePath("empty.png")).open(QIODevice::WriteOnly);
        // After this scan the view must still be empty: old.png was there at the start, and
        // empty.png has no content.
        next_scan();
        QVERIFY(window->image_view().shown_file().isEmpty());

        // Two files arrive: one of them opens, both get tiles.
        write_png(dir.filePath("new2.png"));
        write_png(dir.filePath("new1.png"));
        QTRY_COMPARE(shown_name(*window), QStringLiteral("new1.png"));
        // The empty file has a tile too, although it was not opened.
        QTRY_COMPARE(row_names(*window), QStringList({"empty.png", "new1.png", "new2.png", "old.png"}));

        // Nothing new: nothing else opens.
        next_scan();
        // A second scan catches a file that would open late, such as new2.png, which got a tile
        // but was not shown.
        next_scan();
        QCOMPARE(shown_name(*window), QStringLiteral("new1.png"));
    }

    // A plain click and the arrow keys move the selection with the view, so an Edit sends what is
    // shown and what is marked.
    void click_and_arrows_move_the_selection()
    {
        // Declared before the window, so it is destroyed after it and the relay outlives the
        // window that talks to it.
        bl::test::relay_fixture relay;
        QTemporaryDir dir;
        // Each file has a colour of its own, so the pictures sent to the relay can be told apart
        // by one pixel.
        bl::test::write_png(dir.filePath("a.png"), {600, 600}, Qt::red);
        bl::test::write_png(dir.filePath("b.png"), {600, 600}, Qt::green);
        bl::test::write_png(dir.filePath("c.png"), {600, 600}, Qt::blue);
        QVariantMap stored = relay.stored();
        stored.insert("image_loaded", dir.filePath("a.png"));
        auto window = window_on(dir.path(), stored);
        relay.sign_in(*window);
        bl::test::type_prompt(*window, "a red fox");
        const QList<widget_thumbnail*> row = window->folder().local_row_tiles();
        QCOMPARE(row.size(), 3);
        // The stored image_loaded makes a.png the shown file, so its tile must be selected before
        // any click.
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[0]);

        click_tile(row[1]);
        QCOMPARE(shown_name(*window), QStringLiteral("b.png"));
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[1]);
        // Right steps from b to c, and A below steps back from c to b, so each key must move both
        // the view and the selection.
        press(*window, Qt::Key_Right);
        QCOMPARE(shown_name(*window), QStringLiteral("c.png"));
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[2]);
        press(*window, Qt::Key_A);
        QCOMPARE(shown_name(*window), QStringLiteral("b.png"));
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[1]);

        // A Ctrl click marks c but leaves b in the view. The Edit that follows therefore has two
        // pictures to send, one shown and one marked.
        click_tile(row[2], Qt::ControlModifier);
        QVERIFY(row[2]->multi_edit_mark);
        QCOMPARE(shown_name(*window), QStringLiteral("b.png"));
        scripted_boxes boxes;
        click(window->header().edit_button());
        QTRY_COMPARE_WITH_TIMEOUT(relay.sent().size(), 2, 20000);
        QVERIFY(boxes.boxes.isEmpty());
        // The order counts: the shown picture, green b, goes first, and the marked one, blue c,
        // second.
        const QImage first = bl::test::fake_relay_models::image_of(relay.sent()[0].base_image);
        const QImage second = bl::test::fake_relay_models::image_of(relay.sent()[1].base_image);
        // JPEG-coded: near the colour.
        QVERIFY(qGreen(first.pixel(300, 300)) > 200 && qRed(first.pixel(300, 300)) < 50);
        QVERIFY(qBlue(second.pixel(300, 300)) > 200 && qRed(second.pixel(300, 300)) < 50);
        // Waits until the requests are finished, so the window is not torn down in the middle of
        // them.
        QTRY_VERIFY_WITH_TIMEOUT(!window->generation().locked(), 20000);
    }

    // In all rows tile 0 is marked first, tile 2 or a DAM tile becomes the anchor, and tile 5 gets
    // the last click. Shift alone marks 2 to 5 and drops the mark of 0; with Ctrl added, 0 keeps
    // it. An anchor in the other row spans no range, so only 0 stays marked and 5 does not become
    // so.
    void marks_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("anchor_in_row");
        QTest::addColumn<QList<bool>>("marks");
        // The modifiers travel through the table as int and become KeyboardModifiers again at the
        // click.
        const auto shift = int(Qt::ShiftModifier);
        const auto both = int(Qt::ShiftModifier | Qt::ControlModifier);
        QTest::newRow("shift 2 to 5") << shift << true << QList<bool>{false, false, true, true, true, true, false};
        QTest::newRow("shift and ctrl keep") << both << true << QList<bool>{true, false, true, true, true, true, false};
        QTest::newRow("anchor in the DAM row")
            << shift << false << QList<bool>{true, false, false, false, false, false, false};
    }
    void marks()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, anchor_in_row);
        QFETCH(QList<bool>, marks);
        QTemporaryDir dir;
        for (int i = 0; i < 7; ++i)
            write_png(dir.filePath(QString("%1.png").arg(i)));
        // Supplies a window that is connected to a test DAM, so that there is a cloud tile to use
        // as an anchor outside the local row.
        bl::test::connected_window connected;
        connected.dam.add("d1", "photo.png", bl::test::connected_window::png({40, 30}, Qt::blue));
        MainWindow& window = connected.start(bl::test::folder_settings(dir.path()));
        const QList<widget_thumbnail*> row = window.folder().local_row_tiles();
        QCOMPARE(row.size(), 7);
        click_tile(row[0], Qt::ControlModifier);
        // Toggled twice, a tile is unmarked and the anchor.
        if (anchor_in_row) {
            click_tile(row[2], Qt::ControlModifier);
            click_tile(row[2], Qt::ControlModifier);
        } else {
            widget_thumbnail* cloud = connected.cloud_tile("d1");
            QVERIFY(cloud);
            // The second click takes the mark away again, but the tile stays the anchor, as in the
            // local row.
            click_tile(cloud, Qt::ControlModifier);
            click_tile(cloud, Qt::ControlModifier);
        }
        click_tile(row[5], Qt::KeyboardModifiers(modifiers));
        QList<bool> got;
        for (widget_thumbnail* tile : row)
            got << tile->multi_edit_mark;
        QCOMPARE(got, marks);
        // Marking clicks must not open anything; only a plain click shows a file.
        QVERIFY(window.image_view().shown_file().isEmpty());
    }

    // Follows the anchor, the marks and the selected tile through a series of clicks. The order of
    // the steps matters, since each one starts from the state the last one left.
    void selection_list_and_plain_click()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 4; ++i)
            write_png(dir.filePath(QString("%1.png").arg(i)));
        auto window = window_on(dir.path());
        const QList<widget_thumbnail*> row = window->folder().local_row_tiles();

        // No anchor and no selection: a Shift click changes nothing.
        click_tile(row[3], Qt::ShiftModifier);
        QVERIFY(!row[3]->multi_edit_mark);

        click_tile(row[1], Qt::ControlModifier);
        click_tile(row[1], Qt::ControlModifier);
        QVERIFY(!row[1]->multi_edit_mark);
        // Taking the mark away does not take the anchor away: the tile clicked last with Ctrl
        // remains the newest.
        QCOMPARE(widget_thumbnail::widget_thumbnail_newest_selected.data(), row[1]);

        // The selected tile comes first, marked or not, and once.
        click_tile(row[3]);
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[3]);
        click_tile(row[2], Qt::ControlModifier);
        click_tile(row[3], Qt::ControlModifier);
        // Tile 3 is both selected and marked, tile 2 only marked. The list must be 3, 2: the
        // selected tile first and not repeated for its mark, although tile 2 was marked earlier
        // and stands before it in the row.
        const auto selected = window->get_selected_thumbnails();
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected[0].data(), row[3]);
        QCOMPARE(selected[1].data(), row[2]);

        // A plain click clears the marks and shows the file.
        click_tile(row[0]);
        QVERIFY(!row[2]->multi_edit_mark);
        QVERIFY(!row[3]->multi_edit_mark);
        QCOMPARE(window->image_view().shown_file(), row[0]->path);
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[0]);
    }

    // The tiles cover x from 0 to 84 and from 95 to 179, so the gap runs from 85 to 94. At 89 the
    // first tile is nearer, 5 pixels against 6, and at 90 the second is. The rows also test the
    // last pixel inside, x 179 and y 80, and the first ones outside, which give -1.
    void gap_goes_to_nearer_tile_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("hit");
        QTest::newRow("first tile") << 10 << 10 << 0;
        QTest::newRow("left half of gap") << 89 << 10 << 0;
        QTest::newRow("right half of gap") << 90 << 10 << 1;
        QTest::newRow("last right edge") << 179 << 80 << 1;
        QTest::newRow("past the row") << 180 << 10 << -1;
        QTest::newRow("below") << 50 << 81 << -1;
    }
    void gap_goes_to_nearer_tile()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, hit);
        // QRect takes a width and a height, so a tile that starts at 95 with width 85 ends at
        // pixel 179.
        const QList<QRect> tiles{QRect(0, 0, 85, 81), QRect(95, 0, 85, 81)};
        QCOMPARE(window_project_folder::tile_hit_by(tiles, QPoint(x, y)), hit);
    }

    // NoButton stands for a box that was closed without an answer, which must count as a refusal.
    void drawing_with_marks_asks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ok") << int(QMessageBox::Ok) << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
        QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
    }
    void drawing_with_marks_asks()
    {
        QFETCH(int, answer);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        write_png(dir.filePath("a.png"));
        write_png(dir.filePath("b.png"));
        auto window = window_on(dir.path());
        const QList<widget_thumbnail*> row = window->folder().local_row_tiles();
        // Holds one answer, for the single question the case expects.
        scripted_boxes boxes({QMessageBox::StandardButton(answer)});
        // One selected tile: the brush starts without a question.
        click_tile(row[0]);
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[0]);
        click(window->image_view().brush_tool());
        QVERIFY(window->image_view().brush_tool()->isChecked());
        QVERIFY(boxes.boxes.isEmpty());
        // Switches the brush off again, so that the click after the marking is another attempt to
        // switch it on.
        click(window->image_view().brush_tool());
        QVERIFY(!window->image_view().brush_tool()->isChecked());

        click_tile(row[1], Qt::ControlModifier);
        click(window->image_view().brush_tool());
        QCOMPARE(window->image_view().brush_tool()->isChecked(), allowed);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Continue with single image edit?"));
        // Consent clears the mark, as the drawing is for a single picture. A refusal keeps the
        // mark and leaves the brush off.
        QCOMPARE(row[1]->multi_edit_mark, !allowed);
    }

    // The crumb names the hovered tile's file, else the shown file, else just the folder. The case
    // goes through these in turn by moving the mouse over a tile and off it again.
    void breadcrumb()
    {
        QTemporaryDir dir;
        write_png(dir.filePath("a.png"));
        write_png(dir.filePath("b.png"));
        auto window = window_on(dir.path());
        // Leaves free space to the right of the two tiles, which the moves below use as a place
        // with no tile.
        window->resize(1200, 900);
        const QString folder = QDir::toNativeSeparators(QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(local_crumb(*window), "Local Assets > " + folder);

        widget_thumbnail* second = window->folder().local_row_tiles()[1];
        // The tile needs its final place before its centre is turned into a mouse position.
        QTRY_VERIFY(second->isVisible() && second->width() > 0);
        QWidget* row = second->parentWidget();
        const auto move_to = [&](QPoint global) {
            // The real cursor is moved along with the event, so code that asks for the cursor
            // position and code that reads the event see the same point.
            QCursor::setPos(global);
            QMouseEvent move(QEvent::MouseMove, QPointF(row->mapFromGlobal(global)), QPointF(global),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(row, &move);
        };
        move_to(second->mapToGlobal(second->rect().center()));
        QCOMPARE(local_crumb(*window), "Local Assets > " + folder + " > b.png");
        // Two pixels in from the row's right edge, past both tiles, so nothing is hovered.
        move_to(row->mapToGlobal(QPoint(row->width() - 2, 2)));
        QCOMPARE(local_crumb(*window), "Local Assets > " + folder);

        // The shown file names the crumb while nothing is hovered.
        click_tile(window->folder().local_row_tiles()[0]);
        move_to(row->mapToGlobal(QPoint(row->width() - 2, 2)));
        QCOMPARE(local_crumb(*window), "Local Assets > " + folder + " > a.png");

        // Without a project folder the crumb names none.
        auto without = window_on(QString());
        QCOMPARE(local_crumb(*without), QStringLiteral("Local Assets"));
    }

    // A folder change is refused while requests run, from the button and from the recent menu.
    void folder_change_refused_while_ai_runs()
    {
        bl::test::relay_fixture relay;
        QTemporaryDir dir;
        QTemporaryDir other;
        QVariantMap stored = relay.stored();
        stored.insert("project_folder_previous", QStringList{dir.path(), other.path()});
        auto window = window_on(dir.path(), stored);
        relay.sign_in(*window);
        scripted_boxes boxes;
        // Counts dialogs other than message boxes. It must stay 0: the refusal has to come before
        // the folder dialog opens.
        int dialogs = 0;
        boxes.other_dialog = [&](QDialog*) { ++dialogs; };
        // The request stays unanswered, so the window is still locked while both ways are tried.
        relay.start_held_request(*window);
        QVERIFY(window->generation().locked());

        click(window->folder().select_folder_button());
        {
            const QString name = QFileInfo(other.path()).fileName();
            menu_choice entry([name](const QAction* a) { return a->text().contains(name); });
            click(window->folder().recent_folders_menu_button());
        }
        QCOMPARE(dialogs, 0);
        // One refusal for each of the two attempts.
        QCOMPARE(boxes.boxes.size(), 2);
        for (const auto& box : boxes.boxes)
            QCOMPARE(box.title, QStringLiteral("AI processing in progress"));
        QCOMPARE(QFileInfo(window->folder().project_folder()), QFileInfo(dir.path()));
    }

    // The chosen folder is opened as any folder is: watched, first among the recents, and the
    // next dialog starts inside it with an empty name field.
    void chosen_folder_becomes_the_project_folder()
    {
        QTemporaryDir start;
        QTemporaryDir chosen;
        write_png(chosen.filePath("a.png"));
        // There is no project folder yet, so the first dialog has only the folder of the last
        // loaded image to start in.
        auto window = window_on(QString(), {{"path_image_loaded", start.path()}});
        scripted_boxes boxes;
        QStringList started_in;
        QStringList name_fields;
        const auto choose = bl::test::choose_folder(chosen.path(), &started_in);
        // Notes the text of the name field before the dialog is answered, as choosing a folder may
        // change it.
        boxes.other_dialog = [&](QDialog* dialog) {
            const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name_fields << (name ? name->text() : QStringLiteral("(none)"));
            choose(dialog);
        };

        click(window->folder().select_folder_button());
        QCOMPARE(QFileInfo(window->folder().project_folder()), QFileInfo(chosen.path()));
        QCOMPARE(QFileInfo(window->folder().recent_project_folders().value(0)), QFileInfo(chosen.path()));
        // Just the chosen folder is watched.
        QCOMPARE(window->folder().watched_folders().size(), 1);
        QCOMPARE(QFileInfo(window->folder().watched_folders().first()), QFileInfo(chosen.path()));
        // Opening the folder also shows its picture without a click.
        QCOMPARE(shown_name(*window), QStringLiteral("a.png"));

        click(window->folder().select_folder_button());
        // The two dialogs start in different places: the first in the stored image folder, the
        // second in the folder chosen by the first.
        QCOMPARE(started_in, QStringList({QFileInfo(start.path()).absoluteFilePath(),
                                          QFileInfo(chosen.path()).absoluteFilePath()}));
        // The field is there both times and empty. Were it missing, the entry would read (none).
        QCOMPARE(name_fields, QStringList({QString(), QString()}));
    }

    // Renaming the shown file keeps it in the view under its new name; deleting it shows its
    // neighbour, and the last file's going leaves the Quick Start page.
    void view_follows_rename_and_delete()
    {
        QTemporaryDir dir;
        write_png(dir.filePath("a.png"));
        write_png(dir.filePath("b.png"));
        auto window = window_on(dir.path(), {{"on_file_delete", "permanently"}});
        const QString folder = QDir::toNativeSeparators(QFileInfo(dir.path()).absoluteFilePath());
        click_tile(window->folder().local_row_tiles()[0]);
        QCOMPARE(shown_name(*window), QStringLiteral("a.png"));

        // One Yes for each of the two deletions. The rename dialog is no message box and goes to
        // other_dialog.
        scripted_boxes boxes({QMessageBox::Yes, QMessageBox::Yes});
        boxes.other_dialog = [](QDialog* dialog) {
            if (auto* field = dialog->findChild<QLineEdit*>()) {
                // Typed without an extension; the file must still come out as renamed.png.
                field->setText(QStringLiteral("renamed"));
                QMetaObject::invokeMethod(dialog, "accept");
            }
        };
        {
            menu_choice rename([](const QAction* a) { return a->text() == "Rename file"; });
            open_tile_menu(window->folder().local_row_tiles()[0]);
        }
        QCOMPARE(shown_name(*window), QStringLiteral("renamed.png"));
        QCOMPARE(local_crumb(*window), "Local Assets > " + folder + " > renamed.png");
        // The new name changes the order: b.png is now at index 0 and the renamed file at index 1,
        // which is the tile the next menu deletes.
        QTRY_COMPARE(row_names(*window), QStringList({"b.png", "renamed.png"}));
        // The selection may be empty while the row is rebuilt, so it is tested before its path is
        // read.
        QTRY_VERIFY(widget_thumbnail::widget_thumbnail_selected &&
                    widget_thumbnail::widget_thumbnail_selected->path == window->image_view().shown_file());
        QCOMPARE(window->image_view().kind(), MainViewKind::local_file);

        {
            menu_choice remove([](const QAction* a) { return a->text() == "Delete file"; });
            open_tile_menu(window->folder().local_row_tiles()[1]);
        }
        // The shown file is gone, so the view moves to the one that is left, and the crumb
        // follows.
        QTRY_COMPARE(shown_name(*window), QStringLiteral("b.png"));
        QCOMPARE(local_crumb(*window), "Local Assets > " + folder + " > b.png");
        {
            menu_choice remove([](const QAction* a) { return a->text() == "Delete file"; });
            open_tile_menu(window->folder().local_row_tiles()[0]);
        }
        // With the last file deleted there is no neighbour to show, so the crumb falls back to the
        // folder alone.
        QTRY_COMPARE(window->image_view().kind(), MainViewKind::none);
        QCOMPARE(local_crumb(*window), "Local Assets > " + folder);
        // Index 1 of the stack is the Quick Start page.
        QCOMPARE(window->view_stack()->currentIndex(), 1);
    }
};

BL_TEST_MAIN(test_window_thumbnails)
#include "test_window_thumbnails.moc"
