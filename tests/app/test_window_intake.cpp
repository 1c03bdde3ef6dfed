/*
 * Sends drops, pastes and drag moves into the main window and checks what it shows and what lands
 * on disk. The outcome depends on three things: the kind of data (file URLs, raw pixels or a tile
 * from the window's own folder bar), whether a project folder is set, and which modifier is held.
 * Files are shown in place or copied into the project first, while raw pixels are saved as a
 * screenshot or, failing that, shown without a name. Drag pointers and the override cursor outlive
 * a window, so cleanup resets them after each test.
 */
#include "bl_test_main.h"
#include "relay_fixture.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "prompt_ui/widget_reference.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/scrollarea_with_events.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One flat colour per file lets a test tell by a single pixel which file was loaded.
QString write_png(const QString& path, QColor colour = Qt::red)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path, "PNG");
    return path;
}

QStringList screenshots_in(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("Screenshot *.png")}, QDir::Files);
}

// Calls the handler directly, so the drop is finished on return. The position is in window
// coordinates and decides which area receives it; the event does not own the data.
void drop_on(MainWindow& window, QPoint pos, QMimeData& data)
{
    QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    window.dropEvent(&event);
}

} // namespace

class test_window_intake : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // These static pointers may still refer to a widget that lived on a test's stack, which
        // the next test must not see.
        widget_reference::widget_being_dragged = nullptr;
        widget_thumbnail::widget_being_dragged = nullptr;
        // Override cursors form a stack, so one restore may not be enough.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void dropped_files_data()
    {
        QTest::addColumn<bool>("with_folder");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("folder_after");
        QTest::newRow("several, first only") << false << 0 << "in/a.png" << QStringList{"a.png"};
        // The project already holds an a.png, so the copy becomes "a 2.png". Only the first of the
        // two dropped files is copied.
        QTest::newRow("ctrl copies under next name") << true << int(Qt::ControlModifier) << "project/a 2.png"
                                                     << QStringList{"a 2.png", "a.png"};
        QTest::newRow("alt copies too") << true << int(Qt::AltModifier) << "project/a 2.png"
                                        << QStringList{"a 2.png", "a.png"};
        QTest::newRow("ctrl without folder shows the file") << false << int(Qt::ControlModifier) << "in/a.png"
                                                            << QStringList{"a.png"};
        QTest::newRow("no modifier shows the file") << true << 0 << "in/a.png" << QStringList{"a.png"};
    }

    void dropped_files()
    {
        QFETCH(bool, with_folder);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        QFETCH(QStringList, folder_after);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("in");
        QDir(dir.path()).mkpath("project");
        // The two files named a.png differ in colour: green is the dropped one, red the one
        // already in the project. The pixel check below then proves that the dropped picture is
        // shown and not its namesake.
        write_png(dir.filePath("in/a.png"), Qt::green);
        write_png(dir.filePath("in/b.png"), Qt::blue);
        write_png(dir.filePath("project/a.png"), Qt::red);

        // An empty path stands for "no project folder". The directory still exists in those rows,
        // so the listing at the end shows that nothing was written to it.
        auto window = bl::test::make_window_on_folder(with_folder ? dir.filePath("project") : QString());
        scripted_boxes boxes;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.filePath("in/a.png")), QUrl::fromLocalFile(dir.filePath("in/b.png"))});
        window->load_mime(&data, Qt::KeyboardModifiers(modifiers));

        QCOMPARE(window->image_view().shown_file(), QFileInfo(dir.filePath(shown)).absoluteFilePath());
        QCOMPARE(window->image_view().image().get(0, 0).value, QColor(Qt::green).rgba());
        QCOMPARE(QDir(dir.filePath("project")).entryList(QDir::Files), folder_after);
        QVERIFY(boxes.boxes.isEmpty());
    }

    void pasted_image()
    {
        QTemporaryDir dir;
        QImage picture(5, 4, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        QMimeData data;
        data.setImageData(picture);

        // With a project folder the picture is written there; the folder watcher shows it.
        {
            auto window = bl::test::make_window_on_folder(dir.path());
            window->load_mime(&data, Qt::NoModifier);
            const QStringList written = screenshots_in(dir.path());
            QCOMPARE(written.size(), 1);
            // The time of saving is not known to the test, so only the length of the name is
            // compared.
            QCOMPARE(written.first().size(), QStringLiteral("Screenshot yyyy-MM-dd HH-mm-ss-zzz.png").size());
            QCOMPARE(QImage(dir.filePath(written.first())).pixel(0, 0), QColor(Qt::magenta).rgb());
        }
        // Without one it is shown with no file name.
        {
            auto window = bl::test::make_window_on_folder(QString());
            // An earlier value is planted so that the check below can see it being emptied.
            window->settings().setValue("image_loaded", dir.filePath("before.png"));
            window->load_mime(&data, Qt::NoModifier);
            QCOMPARE(window->image_view().kind(), MainViewKind::reference);
            QVERIFY(window->image_view().shown_file().isEmpty());
            QCOMPARE(window->image_view().image().width(), 5);
            QCOMPARE(window->settings().value("image_loaded").toString(), QString());
            QCOMPARE(window->view_stack()->currentIndex(), 0);
        }
    }

    void failed_screenshot_save_shows_the_image()
    {
        QTemporaryDir dir;
        // This folder is never created, which makes the save fail.
        const QString gone = dir.filePath("gone");
        auto window = bl::test::make_window_on_folder(gone);
        scripted_boxes boxes;
        QImage picture(6, 3, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QMimeData data;
        data.setImageData(picture);
        window->load_mime(&data, Qt::NoModifier);

        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error"));
        QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral("Could not write: ") + gone + "/Screenshot "));
        // The pasted picture is not lost with the failed save: after the message it is shown just
        // as it would be without a project folder.
        QCOMPARE(window->image_view().kind(), MainViewKind::reference);
        QCOMPARE(window->image_view().image().width(), 6);
    }

    void refused_or_empty()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        bl::test::relay_fixture relay;
        // The relay has to exist before the window, which is built with the relay's stored
        // settings.
        auto window = bl::test::make_window_on_folder(dir.path(), relay.stored());
        relay.sign_in(*window);
        scripted_boxes boxes;
        QMimeData nothing;
        nothing.setText("hello");
        window->load_mime(&nothing, Qt::NoModifier);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("No image found in the clipboard or the drag and drop data."));

        // A running request locks the window.
        relay.start_held_request(*window);
        // Without the lock, both attempts below would load a picture instead of being refused.
        QVERIFY(window->generation().locked());
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(write_png(elsewhere.filePath("a.png")))});
        window->load_mime(&file, Qt::NoModifier);
        QMimeData image;
        image.setImageData(QImage(2, 2, QImage::Format_RGB32));
        // load_mime and the drop event are two ways in, and both have to respect the lock. One
        // message each brings the count from 1 to 3.
        drop_on(*window, bl::test::centre_in_window(*window, window->view_stack()), image);
        QCOMPARE(boxes.boxes.size(), 3);
        QCOMPARE(boxes.boxes[1].title, QStringLiteral("AI processing in progress"));
        QCOMPARE(boxes.boxes[2].title, QStringLiteral("AI processing in progress"));
        QVERIFY(window->image_view().shown_file().isEmpty());
        QVERIFY(screenshots_in(dir.path()).isEmpty());
    }

    void copy_cursor_follows_ctrl()
    {
        auto window = bl::test::make_window_on_folder(QString());
        // The simulated keys go to the native window, so it has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->folder().setFileDragHovering(true);
        // Hovering alone sets no cursor; it takes Ctrl as well.
        QVERIFY(!QGuiApplication::overrideCursor());

        QTest::keyPress(window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
        // The cursor is updated by polling, a little after the key event, so the checks have to
        // wait for it.
        QTRY_VERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::DragCopyCursor);
        QTest::keyRelease(window->windowHandle(), Qt::Key_Control, Qt::NoModifier);
        QTRY_VERIFY(!QGuiApplication::overrideCursor());

        // Ending the hover with the key still held restores the cursor too.
        QTest::keyPress(window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
        QTRY_VERIFY(QGuiApplication::overrideCursor());
        QDragLeaveEvent leave;
        window->dragLeaveEvent(&leave);
        // Noted before the key is released, since the release alone would restore the cursor and
        // hide a failure. The check itself comes after the release, so a failure does not leave
        // Ctrl pressed for later tests.
        const bool restored = !QGuiApplication::overrideCursor();
        QTest::keyRelease(window->windowHandle(), Qt::Key_Control, Qt::NoModifier);
        QVERIFY(restored);
        QVERIFY(!window->folder().file_drag_cursor_polling());
    }

    void drop_action()
    {
        auto window = bl::test::make_window_on_folder(QString());
        QMimeData raw;
        raw.setImageData(QImage(2, 2, QImage::Format_RGB32));
        // Raw pixels have no source file to move, so the action is a copy even with no modifier.
        QDragMoveEvent over(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &raw, Qt::LeftButton, Qt::NoModifier);
        window->folder().applyIncomingFileDropAction(&over);
        QCOMPARE(over.dropAction(), Qt::CopyAction);
        QVERIFY(over.isAccepted());

        QMimeData file;
        file.setUrls({QUrl::fromLocalFile("/tmp/x.png")});
        // The same file drag gives a move without a modifier and a copy with Ctrl. The path need
        // not exist, because only the proposed action is checked.
        QDragMoveEvent plain(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &file, Qt::LeftButton, Qt::NoModifier);
        window->folder().applyIncomingFileDropAction(&plain);
        QCOMPARE(plain.dropAction(), Qt::MoveAction);
        QDragMoveEvent held(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &file, Qt::LeftButton,
                            Qt::ControlModifier);
        window->folder().applyIncomingFileDropAction(&held);
        QCOMPARE(held.dropAction(), Qt::CopyAction);
    }

    void local_tile_drops()
    {
        QTemporaryDir dir;
        const QString path = write_png(dir.filePath("a.png"));
        auto window = bl::test::make_window_on_folder(dir.path());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QMimeData data;
        // The private format marks the drag as coming from the window's own folder bar and carries
        // the absolute path as UTF-8.
        data.setData("application/x-quillon-local-asset", QFileInfo(path).absoluteFilePath().toUtf8());
        data.setUrls({QUrl::fromLocalFile(path)});

        // Dropped back on the bar it came from, the tile changes nothing: no picture is shown and
        // no second copy appears.
        drop_on(*window, bl::test::centre_in_window(*window, window->folder().thumbnail_scroll()), data);
        QVERIFY(window->image_view().shown_file().isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.png"});

        // The same data dropped on the main view opens the file, so the target area makes the
        // difference.
        drop_on(*window, bl::test::centre_in_window(*window, window->view_stack()), data);
        QCOMPARE(window->image_view().shown_file(), QFileInfo(path).absoluteFilePath());
        QVERIFY(!window->folder().file_drag_hovering());
    }

    void unsaved_reference_saved_on_local_bar()
    {
        QTemporaryDir dir;
        auto window = bl::test::make_window_on_folder(dir.path());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        widget_reference slot(1);
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::cyan);
        slot.loadImageInternal(vel::image_unified<vel::image_crossbreed>(picture), false);
        // The slot holds a picture and a path, but no file exists at that path yet.
        slot.filePath = dir.filePath("never-written.png");
        // Names the slot as the source of the drag. The mime data alone looks like any pasted
        // picture.
        widget_reference::widget_being_dragged = &slot;

        QMimeData data;
        data.setImageData(picture);
        drop_on(*window, bl::test::centre_in_window(*window, window->folder().thumbnail_scroll()), data);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // The picture is saved under the slot's own path, not as a new screenshot, so the slot's
        // path now leads to a real file.
        QCOMPARE(files, QStringList{"never-written.png"});
        QVERIFY(screenshots_in(dir.path()).isEmpty());
    }
};

BL_TEST_MAIN(test_window_intake)
#include "test_window_intake.moc"
