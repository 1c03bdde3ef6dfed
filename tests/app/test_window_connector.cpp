/*
 * Tests the main window together with a DAM connection that gives scripted replies: opening,
 * stepping through, dragging, downloading and editing assets, and what the crumbs, the recent
 * folders and the panels show. Most tests add assets to connected.dam, call start(), act through
 * synthetic clicks, keys or drops, and poll with QTRY macros because transfers and decodes end in
 * the event loop; the last four use a plain window without a DAM. Pictures are mostly told apart
 * by their width. Selection, drag and menu hooks are static and outlive a window, so cleanup()
 * resets them after each test.
 */
#include "bl_test_main.h"
#include "connected_window.h"
#include "relay_fixture.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "dam/nexo_asset_fetch.h"
#include "dam/nexo_file_bar.h"
#include "dam/nexo_search_box.h"
#include "dam/nexo_sidebar.h"
#include "dam/nexo_store.h"
#include "prompt_ui/ref_image_bar.h"
#include "dam/thumbnail_button_events.h"
#include "prompt_ui/widget_reference.h"
#include "dam/widget_thumbnail.h"

#include "vel/image/image_freeimage.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/widget_image_area.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTest>

namespace {

using bl::test::connected_window;

// The height is fixed at 20, so the width alone identifies a picture and sets its pixel count: 70
// gives 1400 pixels, 3000 gives 60000. The format is named explicitly, which lets a test put BMP
// bytes behind a .png name.
QByteArray image_bytes(int width, const char* format = "PNG")
{
    QImage image(width, 20, QImage::Format_ARGB32);
    image.fill(qRgb(30, 60, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Opening with WriteOnly empties an existing file, and the QFile destructor closes the new one, so
// the bytes are on disk when this returns.
void write_png(const QString& path, int width)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image_bytes(width));
}

// A missing or undecodable file gives a null image and so a width of 0, which lets QTRY_COMPARE
// poll for a file that is still to be written.
int width_of(const QString& path)
{
    return QImage(path).width();
}

// A null point stands for the centre. QPoint(0, 0) is null as well, so the very corner of a widget
// cannot be asked for.
void click(QWidget* widget, Qt::KeyboardModifiers modifiers = {}, QPoint at = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, at.isNull() ? widget->rect().center() : at);
}

// Takes a null tile, as from value(0) on an empty row, and turns it into a test failure. The
// QVERIFY leaves this helper alone; the calling test goes on to its next line.
void click_tile(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers = {})
{
    QVERIFY(tile);
    click(tile->click_area(), modifiers);
}

// The tile's transfer arrow: a download for a DAM tile, an upload for a local one.
void click_arrow(widget_thumbnail* tile)
{
    QVERIFY(tile);
    click(tile->click_area(), {}, tile->transfer_arrow_hit_rect().center());
}

// The key goes to the image area, not to the tile last clicked, so the window has to pass it on to
// the row of the selected tile. If the window does not become active in time, no key is sent.
void press(MainWindow& window, Qt::Key key)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.image_view().area(), key);
}

// A dragged tile let go at a window point; the drag itself is the tile's own (QDrag).
void drop_tile_on(QWidget& target, widget_thumbnail* tile, QPoint pos)
{
    // The drag source is a static pointer, not part of the event, so it must be set before the
    // target sees the drop and cleared afterwards; otherwise a later event would still find a drag
    // going on.
    widget_thumbnail::widget_being_dragged = tile;
    QMimeData data;
    data.setData(widget_thumbnail::cloud_asset_mime_type, tile->origin.asset_id.toUtf8());
    QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // What the platform's drop hands the target (a test cannot run a real drag).
    if (auto* window = qobject_cast<MainWindow*>(&target)) {
        window->dropEvent(&event);
    } else {
        // Other widgets get the enter event first, as in a real drag, where a target that has not
        // taken the enter is not offered the drop.
        QDragEnterEvent enter(QPointF(pos).toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        QCoreApplication::sendEvent(&target, &event);
    }
    // Work that the drop started may still be running here, so a caller has to wait for its
    // result.
    widget_thumbnail::widget_being_dragged = nullptr;
}

QString bar_crumb(const MainWindow& window)
{
    return window.dam().file_bar()->breadcrumb_text();
}

// Reads the property label_full_text rather than the label's own text; the tests compare it as a
// whole, folder path included. A label without the property gives an empty string.
QString local_crumb(const MainWindow& window)
{
    return window.folder().breadcrumb_label()->property("label_full_text").toString();
}

// Finds a button by its tooltip, so a reworded tooltip has to be changed in the tests too. Several
// wordings can be passed, and the first button that has one of them wins; null means that none
// does.
QAbstractButton* bar_button(const nexo_file_bar& bar, const QStringList& tips)
{
    for (QAbstractButton* b : bar.findChildren<QAbstractButton*>())
        if (tips.contains(b->toolTip()))
            return b;
    return nullptr;
}

// The fold button is recognised by its shape: a direct child of the bar, checkable and exactly 18
// x 9 pixels. Restyling it to another size makes this return null.
QAbstractButton* bar_fold_button(const nexo_file_bar& bar)
{
    for (QAbstractButton* b : bar.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isCheckable() && b->size() == QSize(18, 9))
            return b;
    return nullptr;
}

// Answers the next popup menus for as long as it lives, by picking the first action that the
// predicate accepts. The hook behind it is one static function, so two of these must not overlap:
// the second replaces the first, and whichever ends first clears the hook for both.
struct menu_choice
{
    explicit menu_choice(std::function<bool(const QAction*)> matches)
    {
        // The predicate is captured by copy, because the constructor's parameter is gone by the
        // time a menu opens.
        vel::message_box::scripted_menu_answer = [matches](QMenu* menu) -> QAction* {
            for (QAction* action : menu->actions())
                if (matches(action))
                    return action;
            // No match counts as a menu closed without a choice.
            return nullptr;
        };
    }
    ~menu_choice() { vel::message_box::scripted_menu_answer = nullptr; }
};

// The setting holds JSON as text. A missing key or broken JSON both end as an empty object, so a
// caller sees missing fields instead of an error.
QJsonObject stored_recents(const QString& key)
{
    return QJsonDocument::fromJson(QSettings().value(key).toString().toUtf8()).object();
}

} // namespace

class test_window_connector : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, also when a check failed and returned early, so
    // resets at the end of a test body would not be enough.
    void cleanup()
    {
        widget_thumbnail::widget_being_dragged = nullptr;
        widget_thumbnail::widget_thumbnail_selected = nullptr;
        widget_thumbnail::widget_thumbnail_newest_selected = nullptr;
        vel::message_box::scripted_menu_answer = nullptr;
        // The pixel cap is a stored setting. Left at the 0.05 megapixels of opening_an_asset(), it
        // would refuse the 5000 x 4000 picture of a later test.
        QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key);
    }

    // Each row gives the bytes of a second asset and the message expected for them. An empty
    // download has a message of its own; the other rows share one.
    void opening_an_asset_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("told");
        const QString unsupported = "This file is not a supported image.";
        QTest::newRow("text") << QByteArray("not an image") << unsupported;
        QTest::newRow("empty") << QByteArray() << "Download returned an empty file.";
        // The bytes are a valid picture, so this row shows that the format is refused, not that
        // decoding fails.
        QTest::newRow("format not taken from outside") << image_bytes(40, "BMP") << unsupported;
        // A PNG starts with an 8-byte signature and a 25-byte header chunk, so 60 bytes keep the
        // size readable but cannot hold the whole pixel data.
        QTest::newRow("cut short") << image_bytes(40).left(60) << unsupported;
        // 3000 x 20 makes 60000 pixels, over the 50000 that the test sets as its cap; the good
        // asset has 70 x 20, or 1400.
        QTest::newRow("over the pixel cap") << image_bytes(3000) << unsupported;
    }
    // A click on a DAM tile shows its asset, selects the tile and names it in the asset bar's
    // crumb; bytes that do not decode leave the view as it was.
    void opening_an_asset()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        connected_window connected;
        connected.dam.add("good", "a.png", image_bytes(70));
        connected.dam.add("bad", "b.png", bytes);
        MainWindow& window = connected.start();
        scripted_boxes boxes({QMessageBox::Ok});
        // Stored after the window has started, so the cap has to take effect without a restart.
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, 0.05);

        // The good asset comes first, to give the view a known state that the bad one must leave
        // untouched.
        click_tile(connected.cloud_tile("good"));
        QTRY_COMPARE(window.image_view().kind(), MainViewKind::cloud_asset);
        QCOMPARE(window.image_view().shown_asset(), QStringLiteral("a.png"));
        QCOMPARE(window.image_view().image().width(), 70);
        QCOMPARE(widget_thumbnail::widget_thumbnail_selected.data(), connected.cloud_tile("good"));
        QVERIFY(bar_crumb(window).endsWith(" > a.png"));
        QVERIFY(boxes.boxes.isEmpty());

        click_tile(connected.cloud_tile("bad"));
        // The box is the sign that the bad asset has been dealt with; checking the view earlier
        // would prove nothing, since the download might not have arrived yet.
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Nexo"));
        QCOMPARE(boxes.boxes[0].text, told);
        QCOMPARE(window.image_view().shown_asset(), QStringLiteral("a.png"));
        QCOMPARE(window.image_view().image().width(), 70);
    }

    // The rows name what happens between the arrival of the bytes and the end of their decode.
    void an_asset_decodes_off_the_gui_thread_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing: it is shown") << "";
        QTest::newRow("another asset is opened") << "other";
        QTest::newRow("the window is closed") << "close";
    }
    // The asset's bytes decode on a worker: the view changes only after they arrived, and what the
    // user did meanwhile wins over a decode that ends later.
    void an_asset_decodes_off_the_gui_thread()
    {
        QFETCH(QString, meanwhile);
        connected_window connected;
        // 20 million pixels keep the worker busy long enough for a zero-delay timer to fire before
        // the decode ends; the small asset has just 30 x 20 pixels.
        connected.dam.add("large", "large.png", connected_window::png({5000, 4000}, Qt::darkGreen));
        connected.dam.add("small", "small.png", image_bytes(30));
        MainWindow& window = connected.start();
        scripted_boxes boxes({QMessageBox::Ok});
        bool handed_over = false;
        // Starts with the value the test does not expect, so the later comparison with none passes
        // only if the handler has really stored what it saw.
        MainViewKind kind_when_handed_over = MainViewKind::cloud_asset;
        // Connected after the window: runs once the window has taken the bytes.
        connect(window.dam().asset_fetch(), &nexo_asset_fetch::view_bytes_ready, &window,
                [&](const QString&, const QByteArray&, const QString& name) {
                    // The small asset's bytes arrive through the same signal and must not start
                    // the action a second time.
                    if (name != "large.png")
                        return;
                    handed_over = true;
                    kind_when_handed_over = window.image_view().kind();
                    // Posted now, so it runs while the decode still goes on.
                    if (meanwhile == "other")
                        QTimer::singleShot(0, &window, [&] { click_tile(connected.cloud_tile("small")); });
                    else if (meanwhile == "close")
                        QTimer::singleShot(0, [&] { connected.window.reset(); });
                });

        click_tile(connected.cloud_tile("large"));
        QTRY_VERIFY(handed_over);
        // No picture was open before, so none means that the view had not changed when the bytes
        // were handed over, as it would have if they were decoded in the same call.
        QCOMPARE(kind_when_handed_over, MainViewKind::none);
        if (meanwhile == "close") {
            QTRY_VERIFY(!connected.window);
            // First the worker ends, then its queued result is delivered. A result that still
            // reached for the closed window, or that opened a box, would show up here.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QVERIFY(boxes.boxes.isEmpty());
            // The local reference named window refers to a destroyed object in this row, so
            // nothing below may run.
            return;
        }
        const QString shown = meanwhile == "other" ? "small.png" : "large.png";
        QTRY_COMPARE(window.image_view().shown_asset(), shown);
        // In the row with the other asset, the small picture can be on show while the large one
        // still decodes. Draining the pool and the event queue lets the late result arrive, and
        // the same checks are then made again.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(window.image_view().shown_asset(), shown);
        QCOMPARE(window.image_view().image().width(), meanwhile == "other" ? 30 : 5000);
        QCOMPARE(widget_thumbnail::widget_thumbnail_selected.data(),
                 connected.cloud_tile(meanwhile == "other" ? "small" : "large"));
        QVERIFY(boxes.boxes.isEmpty());
    }

    // The asset bar's crumb names the DAM asset the view shows, and no longer once a local file
    // is shown; hovering a DAM tile never names it in the local crumb.
    void crumbs_follow_the_view()
    {
        // The folder and its file must exist before start(), which gets the folder through the
        // stored settings.
        QTemporaryDir project;
        write_png(project.filePath("l.png"), 30);
        connected_window connected;
        connected.dam.add("d1", "photo.png", image_bytes(50));
        MainWindow& window = connected.start(bl::test::folder_settings(project.path()));
        // The crumb shows an absolute path with the platform's separators, so the expected text is
        // built in the same way.
        const QString folder = QDir::toNativeSeparators(QFileInfo(project.path()).absoluteFilePath());

        click_tile(connected.cloud_tile("d1"));
        QTRY_VERIFY(bar_crumb(window).endsWith(" > photo.png"));
        // With a DAM asset in view, the local crumb ends at the folder: the file part belongs to a
        // local picture on show.
        QCOMPARE(local_crumb(window), "Local Assets > " + folder);
        click_tile(window.folder().local_row_tiles().value(0));
        QCOMPARE(local_crumb(window), "Local Assets > " + folder + " > l.png");
        QVERIFY(!bar_crumb(window).contains("photo.png"));

        thumbnail_button_events* area = connected.cloud_tile("d1")->click_area();
        // A synthetic enter event needs the same point in three coordinate systems: the widget's,
        // the window's and the screen's.
        QEnterEvent enter(QPointF(5, 5), area->mapTo(&window, QPointF(5, 5)),
                          area->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(area, &enter);
        // Local and DAM tiles share one record of the hovered tile, so the crumbs have to tell the
        // two kinds apart themselves.
        QCOMPARE(window.folder().hovered_thumbnail(), connected.cloud_tile("d1"));
        QCOMPARE(local_crumb(window), "Local Assets > " + folder + " > l.png");
        // While the pointer is on the tile its name is back in the asset bar's crumb, although the
        // view still shows the local file.
        QVERIFY(bar_crumb(window).endsWith(" > photo.png"));
    }

    // The second row checks how a run ends when its marked asset gives no picture: with one
    // request sent instead of two.
    void multi_image_edit_with_a_dam_asset_data()
    {
        QTest::addColumn<bool>("decodes");
        QTest::newRow("shown, then edited") << true;
        QTest::newRow("undecodable: the run stops") << false;
    }
    // A marked DAM tile is downloaded, shown and sent; the run goes on after it, and newcomer
    // detection is back on when it ends.
    void multi_image_edit_with_a_dam_asset()
    {
        QFETCH(bool, decodes);
        // Declared before the connected window and so destroyed after it: the relay is there for
        // as long as the window can send to it.
        bl::test::relay_fixture relay;
        QTemporaryDir project;
        bl::test::write_png(project.filePath("a.png"), {600, 600}, Qt::red);
        connected_window connected;
        connected.dam.add("d1", "blue.png",
                          decodes ? connected_window::png({600, 600}, Qt::blue) : QByteArray("no picture"));
        QVariantMap stored = bl::test::folder_settings(project.path(), relay.stored());
        // Makes the local picture the one on show at the start, so that it is the first image of
        // the edit.
        stored.insert("image_loaded", project.filePath("a.png"));
        MainWindow& window = connected.start(stored);
        relay.sign_in(window);
        QTRY_VERIFY(window.image_view().ready());
        bl::test::type_prompt(window, "a red fox");
        // The local tile must be selected before the DAM tile is marked with Control, or the run
        // would not cover both pictures.
        QTRY_COMPARE(widget_thumbnail::widget_thumbnail_selected.data(), window.folder().local_row_tiles().value(0));

        click_tile(connected.cloud_tile("d1"), Qt::ControlModifier);
        QVERIFY(connected.cloud_tile("d1")->multi_edit_mark);
        // The star in the label shows that the button now stands for the marked set; the text is
        // printed when the check fails.
        QVERIFY2(window.header().edit_button()->text().startsWith(QStringLiteral("Edit Original (★")),
                 qPrintable(window.header().edit_button()->text()));
        scripted_boxes boxes({QMessageBox::Ok});
        click(window.header().edit_button());
        // The local picture is sent first. With a good asset a second request follows; with a bad
        // one the count stays at 1, and the lock below tells that the run is over.
        QTRY_COMPARE_WITH_TIMEOUT(relay.sent().size(), decodes ? 2 : 1, 20000);
        // Waits for the end of the run in both rows; newcomer detection is checked after it, since
        // it is off while the run goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!window.generation().locked(), 20000);
        QVERIFY(window.folder().newcomer_detection_enabled());
        if (decodes) {
            QVERIFY(boxes.boxes.isEmpty());
            // The local picture is pure red and the asset pure blue, so one pixel at the centre
            // tells which of them was sent. The wide limits leave room for small colour changes
            // from encoding.
            const QImage second = bl::test::fake_relay_models::image_of(relay.sent()[1].base_image);
            QVERIFY(qBlue(second.pixel(300, 300)) > 200 && qRed(second.pixel(300, 300)) < 50);
        } else {
            // value(0) gives an empty entry when no box came up, so the comparison fails with a
            // message instead of reading past the end.
            QCOMPARE(boxes.boxes.value(0).text, QStringLiteral("This file is not a supported image."));
        }
    }

    // A and D, as the arrow keys, step through the DAM row while a DAM tile is selected.
    void keys_step_through_dam_assets()
    {
        connected_window connected;
        // Widths 41, 42 and 43 tell which asset the view holds after each key.
        connected.dam.add("d1", "one.png", image_bytes(41));
        connected.dam.add("d2", "two.png", image_bytes(42));
        connected.dam.add("d3", "three.png", image_bytes(43));
        MainWindow& window = connected.start();
        // The tiles are fetched once and compared by pointer below, so the row must not be rebuilt
        // while the keys step through it.
        const QList<widget_thumbnail*> row = window.dam().file_bar()->thumbnails();
        QCOMPARE(row.size(), 3);
        click_tile(row[0]);
        QTRY_COMPARE(window.image_view().image().width(), 41);

        // Each step waits for its picture before the next key, because the step is counted from
        // the selected tile and the asset has to be downloaded first.
        press(window, Qt::Key_D);
        QTRY_COMPARE(window.image_view().image().width(), 42);
        QCOMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[1]);
        press(window, Qt::Key_Right);
        QTRY_COMPARE(window.image_view().image().width(), 43);
        // Past the end nothing opens.
        press(window, Qt::Key_D);
        // Checked right after the key, without waiting: a fetch started by it would still be busy
        // at this point.
        QCOMPARE(window.dam().asset_fetch()->is_busy(), false);
        QCOMPARE(widget_thumbnail::widget_thumbnail_selected.data(), row[2]);
        press(window, Qt::Key_A);
        QTRY_COMPARE(window.image_view().image().width(), 42);
        QCOMPARE(window.image_view().shown_asset(), QStringLiteral("two.png"));
    }

    // An asset taken into the view leaves its folder in the asset bar's recent menu, and that entry
    // opens the folder again; an entry an earlier release stored under the connection's id is
    // mended when read.
    void recent_cloud_folders_reopen()
    {
        connected_window connected;
        connected.dam.add("d1", "photo.png", image_bytes(50));
        MainWindow& window = connected.start();
        scripted_boxes boxes({QMessageBox::Ok});
        click_tile(connected.cloud_tile("d1"));
        QTRY_COMPARE(window.image_view().kind(), MainViewKind::cloud_asset);
        QCOMPARE(window.dam().store()->recent_folders().size(), 1);
        // The entry keeps the provider and the connection apart: "archive" names the first, "c1"
        // the second. The next test starts from an entry that has them mixed up.
        QCOMPARE(window.dam().store()->recent_folders()[0].provider_id, QStringLiteral("archive"));
        QCOMPARE(window.dam().store()->recent_folders()[0].connection_id, QStringLiteral("c1"));

        // Set up after the asset was opened, so it counts just the errors of the reopening.
        QSignalSpy errors(window.dam().store(), &nexo_store::cloud_error_occurred);
        {
            // Folder entries are the ones that carry a row property, which sets them apart from
            // other actions in the menu. The braces end the scripted answer before the checks go
            // on.
            menu_choice entry([](const QAction* a) { return a->property("row").isValid(); });
            click(bar_button(*window.dam().file_bar(), {"Recent cloud folders"}));
        }
        // Opened, or refused: either way nothing is pending any more.
        QTRY_VERIFY(window.dam().store()->pending_recent_folder().folder_id.isEmpty());
        // The pending folder is cleared on success and on refusal alike, so the absence of errors
        // and boxes is what proves that the folder opened.
        QVERIFY(errors.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void stored_recent_folder_of_a_connection_id_is_mended()
    {
        const QString key = nexo_store::recent_folders_settings_key;
        // The stored entry has the connection's id where the provider's belongs, and no
        // connection_id field at all.
        const QJsonObject entry{{"provider_id", "c1"},
                                {"provider_label", "c1"},
                                {"folder_id", "root"},
                                {"folder_path", "Root"},
                                {"folder_id_path", QJsonArray{"root"}},
                                {"folder_name_path", QJsonArray{"Root"}},
                                {"last_used", "2024-05-01T10:00:00Z"}};
        // The list is stored as JSON text under one key, so the test hands it to the settings as a
        // string and not as a nested map.
        const QString stored =
            QString::fromUtf8(QJsonDocument(QJsonObject{{"version", 1}, {"folders", QJsonArray{entry}}})
                                  .toJson(QJsonDocument::Compact));
        connected_window connected;
        connected.dam.add("d1", "photo.png", image_bytes(50));
        MainWindow& window = connected.start({{key, stored}});
        // The entry can be mended only once the connection is known, so the first field is polled.
        // value(0) keeps the poll valid while the list is still empty.
        QTRY_COMPARE(window.dam().store()->recent_folders().value(0).provider_id, QStringLiteral("archive"));
        QCOMPARE(window.dam().store()->recent_folders()[0].connection_id, QStringLiteral("c1"));
        QCOMPARE(window.dam().store()->recent_folders()[0].provider_label, QStringLiteral("Archive"));
        // Mending has to reach the settings as well, not just the list in memory, so the stored
        // text is read back.
        const QJsonObject saved = stored_recents(key);
        QCOMPARE(saved.value("folders").toArray().at(0).toObject().value("provider_id").toString(),
                 QStringLiteral("archive"));

        scripted_boxes boxes({QMessageBox::Ok});
        QSignalSpy errors(window.dam().store(), &nexo_store::cloud_error_occurred);
        {
            // A mended entry is of use only if it opens its folder, so it is picked from the menu
            // like any other.
            menu_choice choice([](const QAction* a) { return a->property("row").isValid(); });
            click(bar_button(*window.dam().file_bar(), {"Recent cloud folders"}));
        }
        QTRY_VERIFY(window.dam().store()->pending_recent_folder().folder_id.isEmpty());
        QVERIFY(errors.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    // After a search is cleared, the crumb no longer names a hit that is gone with the search.
    void leaving_a_search()
    {
        connected_window connected;
        connected.dam.add("d1", "photo.png", image_bytes(50));
        // Replaces the folder listing with one that holds d1 alone, so that hit-0, added later,
        // stays out of the folder and can be reached through the search.
        connected.nexo.on("/assets/folder/*", bl::test::fake_connector::auth::nexo_and_provider,
                          [&](const bl::test::recorded_request&) {
                              return bl::test::scripted_reply::json(
                                  QJsonObject{{"folders", QJsonArray{}},
                                              {"assets", QJsonArray{connected.dam.record("d1")}}});
                          });
        // The record of hit-0 is looked up when the request comes in, not when the route is set,
        // so the asset may be added after start().
        connected.nexo.on("/assets/search", bl::test::fake_connector::auth::nexo_and_provider,
                          [&](const bl::test::recorded_request&) {
                              return bl::test::scripted_reply::json(
                                  QJsonObject{{"assets", QJsonArray{connected.dam.record("hit-0")}},
                                              {"totalAssetsCount", 1}});
                          });
        MainWindow& window = connected.start();
        QCOMPARE(window.dam().file_bar()->thumbnails().size(), 1);
        // Only the search finds the hit: start() waits for a tile of every asset of the DAM.
        connected.dam.add("hit-0", "hit 0.jpg", image_bytes(60));
        // The line edit is reached through the search box, since the bar could hold other line
        // edits.
        auto* field = window.dam().file_bar()->findChild<nexo_search_box*>()->findChild<QLineEdit*>();
        QTRY_VERIFY(field->isVisible());

        QTest::keyClicks(field, "hit");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(connected.cloud_tile("hit-0"));
        click_tile(connected.cloud_tile("hit-0"));
        QTRY_COMPARE(window.image_view().shown_asset(), QStringLiteral("hit 0.jpg"));
        QVERIFY(bar_crumb(window).endsWith(" > hit 0.jpg"));
        // The pointer rests on the hit while the keys clear the search.
        thumbnail_button_events* area = connected.cloud_tile("hit-0")->click_area();
        // The tile under the pointer is about to be deleted without a leave event, so a crumb that
        // relied on that event would keep the old name.
        QEnterEvent enter(QPointF(5, 5), area->mapTo(&window, QPointF(5, 5)),
                          area->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(area, &enter);

        // Clears the field as a user would: select the whole text, then delete it. No Return
        // follows, so emptying the field must end the search by itself.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTRY_VERIFY(connected.cloud_tile("d1"));
        // The folder's tile can come back before the hit's tile is gone; the crumb is checked once
        // both have happened.
        QTRY_VERIFY(!connected.cloud_tile("hit-0"));
        QTRY_VERIFY2(!bar_crumb(window).contains("hit 0.jpg"), qPrintable(bar_crumb(window)));
        // Leaving the search changes the bar, not the view: the picture stays, though its name has
        // left the crumb.
        QCOMPARE(window.image_view().shown_asset(), QStringLiteral("hit 0.jpg"));
    }

    void reference_slot_takes_a_dragged_tile()
    {
        // Declared before the connected window, so it is destroyed after it.
        bl::test::relay_fixture relay;
        connected_window connected;
        connected.dam.add("good", "ref.png", image_bytes(33));
        connected.dam.add("bad", "x.png", QByteArray("x"));
        MainWindow& window = connected.start(relay.stored());
        // A model that takes reference pictures gives the slots.
        relay.sign_in(window);
        widget_reference* slot = window.ref_bar()->slotAt(0);
        QVERIFY(slot);
        scripted_boxes boxes({QMessageBox::Ok});
        // These data serve the enter event sent by hand; drop_tile_on() builds its own from the
        // tile.
        QMimeData data;
        data.setData(widget_thumbnail::cloud_asset_mime_type, QByteArray("good"));
        // Tells whether the slot accepts the drag, which the drop helper does not report.
        const auto entered = [&] {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(slot, &enter);
            return enter.isAccepted();
        };
        // The slot must find the dragged tile when the enter event arrives, so the static pointer
        // is set first; drop_tile_on() sets it again and clears it.
        widget_thumbnail::widget_being_dragged = connected.cloud_tile("good");
        QVERIFY(entered());
        drop_tile_on(*slot, connected.cloud_tile("good"), QPoint(5, 5));
        // The tile brings an asset id and no pixels, so the picture gets into the slot after a
        // download.
        QTRY_VERIFY(slot->hasImage());
        QVERIFY(boxes.boxes.isEmpty());

        // Dropped on the slot that is already filled: undecodable bytes must lead to a message
        // there too.
        drop_tile_on(*slot, connected.cloud_tile("bad"), QPoint(5, 5));
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Nexo"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("This file is not a supported image."));
    }

    // The answer is the code with which the question is closed: 0 cancels, 1 replaces, 2 keeps
    // both, and -1 marks rows where no question may come. The last column is the file name
    // expected on disk, empty when nothing is written.
    void downloads_into_the_project_folder_data()
    {
        QTest::addColumn<QString>("asset_name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("written");

        // The folder holds "photo.png" at the start of each row.
        QTest::newRow("replace a case-only match") << "Photo.PNG" << 1 << "photo.png";
        // The free name is made with a space and a number before the suffix.
        QTest::newRow("duplicate") << "photo.png" << 2 << "photo 2.png";
        QTest::newRow("cancel") << "photo.png" << 0 << "";
        QTest::newRow("no clash: no question") << "new.png" << -1 << "new.png";
        // The slash becomes an underscore, so the name stays a single file name inside the folder.
        QTest::newRow("path in the name") << "../x.png" << -1 << ".._x.png";
        // Two dots alone name the parent folder and not a file, so the asset's id is used instead.
        QTest::newRow("dot-dot: the asset's id") << ".." << -1 << "d1";
    }
    // The download arrow of a DAM tile writes its asset into the project folder and shows it.
    void downloads_into_the_project_folder()
    {
        QFETCH(QString, asset_name);
        QFETCH(int, answer);
        QFETCH(QString, written);
        // The project is a subfolder of the temporary root, so a name that climbed one level up
        // would leave its file in the root, where the test looks for it.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("project"));
        const QDir project(root.filePath("project"));
        // Width 5 marks the file that was there before, 61 the downloaded one.
        write_png(project.filePath("photo.png"), 5);
        connected_window connected;
        connected.dam.add("d1", asset_name, image_bytes(61));
        MainWindow& window = connected.start(bl::test::folder_settings(project.path()));
        QStringList asked;
        scripted_boxes boxes;
        // Records the title first and then the label texts, so value(0) is the title and the
        // question itself can be searched for in the rest.
        boxes.other_dialog = [&](QDialog* dialog) {
            asked << dialog->windowTitle();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    asked << label->text();
            dialog->done(answer);
        };

        click_arrow(connected.cloud_tile("d1"));
        // Read right after the click: the question is asked and answered before the click returns.
        // Without a question the list is empty and value(0) is an empty string.
        QCOMPARE(asked.value(0), answer >= 0 ? QStringLiteral("File already exists") : QString());
        if (answer >= 0)
            QVERIFY(asked.contains(QStringLiteral("\"photo.png\" already exists in the local folder.")));
        QTRY_VERIFY(!window.dam().asset_fetch()->is_busy());
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        // Holds for each row, also for the names with dots: no file may appear beside the project
        // folder.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList());
        if (written.isEmpty()) {
            // After a cancel the old file is still the only one in the folder.
            QCOMPARE(QDir(project.path()).entryList(QDir::Files), QStringList{"photo.png"});
            return;
        }
        const QString target = project.filePath(written);
        // For "Photo.PNG" the target is "photo.png": a replacement keeps the spelling of the
        // existing file.
        QTRY_COMPARE(width_of(target), 61);
        // Unless it was the one replaced, the old picture must still have its width of 5.
        if (written != QLatin1String("photo.png"))
            QCOMPARE(width_of(project.filePath("photo.png")), 5);
        QTRY_COMPARE(window.image_view().shown_file(), QFileInfo(target).absoluteFilePath());
        // The tile of the written file, new or replaced, shows the new picture.
        const auto tile_width = [&] {
            // Looks the tile up afresh on each poll, because the row may be rebuilt when the
            // folder changes. It gives 0 while there is no tile, so the poll goes on.
            for (widget_thumbnail* tile : window.folder().local_row_tiles())
                if (tile->path == QFileInfo(target).absoluteFilePath())
                    return tile->full_size.width();
            return 0;
        };
        // Names without an image suffix, or hidden ones, get no tile.
        if (QFileInfo(written).suffix() == QLatin1String("png") && !written.startsWith(QLatin1Char('.')))
            QTRY_COMPARE(tile_width(), 61);
    }

    // A download that lands after the user opened another picture is only written.
    void late_download_only_writes()
    {
        QTemporaryDir project;
        write_png(project.filePath("l.png"), 5);
        connected_window connected;
        connected.dam.add("d1", "late.png", image_bytes(61));
        // The delay of 600 ms leaves time to open the local picture while the download is on its
        // way.
        connected.dam.files.route(
            "GET", "/files/*",
            bl::test::scripted_reply::raw(image_bytes(61), 200, "image/png").with_delay(600));
        MainWindow& window = connected.start(bl::test::folder_settings(project.path()));
        click_arrow(connected.cloud_tile("d1"));
        // Proves that the download is still running when the user turns to another picture;
        // without it the test could pass on an early finish.
        QVERIFY(window.dam().asset_fetch()->is_busy());
        click(window.folder().local_row_tiles().value(0)->click_area());
        QCOMPARE(QFileInfo(window.image_view().shown_file()).fileName(), QStringLiteral("l.png"));
        QTRY_VERIFY(!window.dam().asset_fetch()->is_busy());
        QTRY_COMPARE(width_of(project.filePath("late.png")), 61);
        QCOMPARE(QFileInfo(window.image_view().shown_file()).fileName(), QStringLiteral("l.png"));
        // The asset was written but not taken into the view, so its folder does not count as
        // recently used.
        QVERIFY(window.dam().store()->recent_folders().isEmpty());
    }

    // Both rows must end with a message and no change outside the folder: one loses the folder
    // during the download, the other meets a link that points out of it.
    void failed_writes_data()
    {
        QTest::addColumn<bool>("link_out");
        QTest::newRow("folder gone meanwhile") << false;
        QTest::newRow("existing name links out of the folder") << true;
    }
    void failed_writes()
    {
        QFETCH(bool, link_out);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("project"));
        const QString outside = root.filePath("outside.png");
        write_png(outside, 5);
        const QString project = root.filePath("project");
        // The link stands in both rows and has the asset's own name, so a write that followed it
        // would change the file outside.
        QVERIFY(QFile::link(outside, QDir(project).filePath("photo.png")));
        connected_window connected;
        connected.dam.add("d1", "photo.png", image_bytes(61));
        // Only the row that removes the folder needs a slow reply: the removal has to come before
        // the bytes do.
        if (!link_out)
            connected.dam.files.route(
                "GET", "/files/*",
                bl::test::scripted_reply::raw(image_bytes(61), 200, "image/png").with_delay(400));
        MainWindow& window = connected.start(bl::test::folder_settings(project));
        scripted_boxes boxes({QMessageBox::Ok});
        // Replace, where the folder asks.
        boxes.other_dialog = [](QDialog* dialog) { dialog->done(1); };

        click_arrow(connected.cloud_tile("d1"));
        // Removing the folder takes away the link itself, not the file it points to.
        if (!link_out)
            QVERIFY(QDir(project).removeRecursively());
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Nexo"));
        QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral("Could not write:\n\n")));
        QVERIFY2(boxes.boxes[0].text.contains(window.folder().project_folder()), qPrintable(boxes.boxes[0].text));
        if (!link_out) // and why
            QVERIFY2(boxes.boxes[0].text.endsWith("\n\nThe folder no longer exists."), qPrintable(boxes.boxes[0].text));
        // Still 5 pixels wide: a write through the link would have made it 61.
        QCOMPARE(width_of(outside), 5);
        // A download that could not be written must not be opened either.
        QVERIFY(window.image_view().shown_file().isEmpty());
    }

    // Without a project folder the download asks for one; declined, nothing happens.
    void download_without_folder()
    {
        QTemporaryDir project;
        connected_window connected;
        connected.dam.add("d1", "new.png", image_bytes(44));
        // Started without folder settings, so the first download has no place to go.
        MainWindow& window = connected.start();
        QStringList dialogs;
        scripted_boxes boxes({QMessageBox::Ok});
        boxes.other_dialog = [&](QDialog* dialog) {
            dialogs << dialog->windowTitle();
            dialog->reject();
        };
        click_arrow(connected.cloud_tile("d1"));
        // Comparing the whole list shows that the refusal was accepted at once and no second
        // dialog followed.
        QCOMPARE(dialogs, QStringList{"Select Project Folder"});
        QVERIFY(!window.dam().asset_fetch()->is_busy());

        // Takes the place of the handler that refused, so the same click now goes through with a
        // chosen folder.
        boxes.other_dialog = bl::test::choose_folder(project.path());
        click_arrow(connected.cloud_tile("d1"));
        QTRY_COMPARE(width_of(project.filePath("new.png")), 44);
        // QFileInfo compares the files meant, so a temporary path that contains a link still
        // counts as equal.
        QCOMPARE(QFileInfo(window.folder().project_folder()), QFileInfo(project.path()));
    }

    // A dragged DAM tile dropped on the local bar is downloaded there, on the view it is opened,
    // on its own bar nothing happens.
    void dam_tile_drops()
    {
        QTemporaryDir project;
        connected_window connected;
        connected.dam.add("d1", "drop.png", image_bytes(47));
        MainWindow& window = connected.start(bl::test::folder_settings(project.path()));
        widget_thumbnail* tile = connected.cloud_tile("d1");
        scripted_boxes boxes({QMessageBox::Ok});

        // Dropped on its own bar first, while nothing has been fetched yet. The events are
        // processed before the check, so that a fetch started with a delay would be seen too.
        drop_tile_on(window, tile, bl::test::centre_in_window(window, window.dam().file_bar()));
        QCoreApplication::processEvents();
        QVERIFY(!window.dam().asset_fetch()->is_busy());

        drop_tile_on(window, tile, bl::test::centre_in_window(window, window.folder().thumbnail_scroll()));
        // The highlight for a hovering file must end with the drop, although no leave event
        // follows it.
        QVERIFY(!window.folder().file_drag_hovering());
        QTRY_COMPARE(width_of(project.filePath("drop.png")), 47);

        // The same tile once more, now over the view: it opens as a cloud asset, not as the file
        // that was just written to the folder.
        drop_tile_on(window, tile, bl::test::centre_in_window(window, window.view_stack()));
        QTRY_COMPARE(window.image_view().kind(), MainViewKind::cloud_asset);
        QCOMPARE(window.image_view().shown_asset(), QStringLiteral("drop.png"));
        QVERIFY(boxes.boxes.isEmpty());
    }

    // The button is checked as soon as one of the two panels is folded. The bar is folded and
    // opened again first, so the sidebar alone is what checks it at the end.
    void toggle_follows_the_panels()
    {
        auto window = bl::test::make_window_on_folder(QString());
        QVERIFY(window->dam().sidebar() && window->dam().file_bar() && window->dam().toggle_button());
        QVERIFY(!window->dam().toggle_button()->isChecked());
        QAbstractButton* fold = bar_fold_button(*window->dam().file_bar());
        QVERIFY(fold);
        click(fold);
        QVERIFY(window->dam().file_bar()->is_collapsed());
        QVERIFY(window->dam().toggle_button()->isChecked());
        click(fold);
        QVERIFY(!window->dam().toggle_button()->isChecked());
        window->dam().sidebar()->toggle_collapsed();
        QVERIFY(window->dam().sidebar()->is_collapsed());
        QVERIFY(window->dam().toggle_button()->isChecked());
    }

    void toggle_sits_on_the_tab_row()
    {
        // The window has to be shown, since positions are read and the layout must have been
        // applied.
        auto window = bl::test::make_shown_window({1400, 900});
        QVERIFY(window);
        auto* tabs = window->header().prompt_box()->findChild<QWidget*>(QStringLiteral("variantTabContainer"));
        QVERIFY(tabs);
        const QRect toggle = window->dam().toggle_button()->geometry();
        // Half the tab row's height up from the bottom of the prompt box: with a bottom at 99 and
        // tabs 30 high the middle is at 84. One pixel of difference is allowed for rounding.
        const int tab_row_middle = window->header().prompt_box()->geometry().bottom() - tabs->height() / 2;
        QCOMPARE(toggle.x(), 0);
        QVERIFY(qAbs(toggle.center().y() - tab_row_middle) <= 1);
        QVERIFY(window->dam().toggle_button()->isVisible());
    }

    // The asset bar sits between the view and the local bar.
    void asset_bar_above_the_local_bar()
    {
        auto window = bl::test::make_shown_window({1400, 900});
        QVERIFY(window);
        // The three positions are mapped to the window, because the widgets need not share a
        // parent. The point at y = height is the first row below the view, so being equal to the
        // bar's top means that they touch.
        const int view_bottom =
            window->view_stack()->mapTo(window.get(), QPoint(0, window->view_stack()->height())).y();
        const int asset_top = window->dam().file_bar()->mapTo(window.get(), QPoint(0, 0)).y();
        const int local_top = window->folder().bar()->mapTo(window.get(), QPoint(0, 0)).y();
        QVERIFY(view_bottom <= asset_top);
        QVERIFY(asset_top < local_top);
    }

    // A local tile's upload arrow goes to the asset bar's uploader, which refuses here (no DAM
    // open) with its own box.
    void local_tile_upload_arrow()
    {
        QTemporaryDir project;
        write_png(project.filePath(QStringLiteral("l.png")), 30);
        auto window = bl::test::make_window_on_folder(project.path());
        QTRY_COMPARE(window->folder().local_row_tiles().size(), 1);
        // No answers are queued: the test is about which box comes up, not about what follows it.
        scripted_boxes boxes;
        click_arrow(window->folder().local_row_tiles().first());
        // Checked without waiting, since the refusal comes within the click; the title tells that
        // the uploader's own box was shown.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Upload"));
    }
};

// The .moc include after it is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
BL_TEST_MAIN(test_window_connector)
#include "test_window_connector.moc"
