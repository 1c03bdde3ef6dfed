/*
 * Drives a reference picture slot, and the bar that holds several, the way a user would: by file,
 * base64 text, raw bytes, click, drop and context menu. Each test then checks the slot's picture,
 * size, eye state and file path. Dialogs, menus and requests to the desktop are answered by
 * process-wide hooks that a test sets and clears again, while recording_reference_host plays the
 * window around the slot. Raw bytes decode on the thread pool and report back through the event
 * loop, so a test must run that loop before it looks at the result.
 */
#include "bl_test_main.h"
#include "test_files.h"

#include "recording_reference_host.h"

#include "prompt_ui/ButtonHitAreaWrapper.h"
#include "prompts/TempImageFiles.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include "vel/image/image_freeimage.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/message_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

// Lets every decode on the pool end and its continuation (if any) run.
void settle_decodes()
{
    // The wait has to come first: a decode hands its result back through the event queue, so
    // events handled before the pool is idle could miss one that ends later.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Records the titles and texts of the modal boxes shown meanwhile.
struct ShownBoxes
{
    // Each entry is "title: text", so one comparison covers both.
    QStringList shown;
    ShownBoxes()
    {
        // The hook is a single global that captures this object, so the destructor must clear it.
        // It resets to null rather than to an earlier hook, so two users of scripted_answer cannot
        // be nested.
        vel::message_box::scripted_answer = [this](QDialog* dialog) {
            // Other dialogs, such as a file dialog, pass through here without being recorded.
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                shown << box->windowTitle() + ": " + box->text();
        };
    }
    ~ShownBoxes() { vel::message_box::scripted_answer = nullptr; }
};

// Opens the slot's context menu, picks `choice` and returns the entries it offered.
QStringList runContextMenu(widget_reference& slot, const QString& choice)
{
    QStringList offered;
    // Capturing locals by reference works because the menu is answered inside sendEvent() below
    // and the hook is cleared before they go out of scope.
    vel::message_box::scripted_menu_answer = [&](QMenu* menu) -> QAction* {
        // Stays null when no entry has the wanted text, so an empty `choice` lists the entries
        // without picking one.
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            offered << action->text();
            if (action->text() == choice)
                chosen = action;
        }
        return chosen;
    };
    // The point lies below the 35-pixel strip that the slot keeps above its picture. sendEvent()
    // returns after the handler has run, so the list is complete by then.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 50), slot.mapToGlobal(QPoint(10, 50)));
    QCoreApplication::sendEvent(&slot, &event);
    vel::message_box::scripted_menu_answer = nullptr;
    return offered;
}

// Captures what the desktop is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by its name through the meta-object, which is why open() is a slot and
    // the class needs Q_OBJECT. While it is registered, file URLs end up in `opened` and start no
    // program.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    // The registration is process-wide and would otherwise keep pointing at a destroyed object.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// What a drop from another program hands over on X11: the bytes in their type, and a decoded image
// that Qt makes on the GUI thread when asked for one.
class platform_drop_data : public QMimeData
{
public:
    platform_drop_data(const QString& type, const QByteArray& bytes) : type(type), bytes(bytes) {}
    // Naming the Qt image type makes hasImage() true, so the slot meets both offers and has to
    // choose the raw bytes by itself.
    QStringList formats() const override { return {type, QStringLiteral("application/x-qt-image")}; }
    // Counts requests for the decoded image; mutable because Qt fetches data through a const
    // method.
    mutable int decodes = 0;

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        // Handing over the raw bytes costs no decode and leaves the counter alone.
        if (format == type)
            return bytes;
        if (format != QLatin1String("application/x-qt-image"))
            return {};
        ++decodes;
        return QImage::fromData(bytes);
    }

private:
    const QString type;
    const QByteArray bytes;
};

// Plays a whole drag and drop on the slot and returns whether it took the drop. Both events are
// delivered before this returns and `mime` stays the caller's, who may delete it right after.
bool drop(widget_reference& slot, QMimeData* mime)
{
    // Qt delivers a drop only to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slot, &enter);
    QDropEvent event(QPointF(20, 60), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Starting from "not accepted" means that a true result can only come from the slot's handler.
    event.setAccepted(false);
    QCoreApplication::sendEvent(&slot, &event);
    return event.isAccepted();
}

} // namespace

// Qt Test runs each private slot as a test. One whose name ends in _data fills a table, and the
// test of the same name runs once for each of its rows.
class test_widget_reference : public QObject
{
    Q_OBJECT

private slots:
    void a_new_slot_is_empty_with_its_eye_on()
    {
        widget_reference slot(3);
        // The name comes from the number given to the constructor. It is also the slot's key in
        // the host's tabPictures and the base of the file name for a picture that has no file.
        QCOMPARE(slot.name, QString("ref3"));
        QCOMPARE(slot.size(), QSize(160, 195));
        QVERIFY(slot.isEyeChecked());
        // isHidden() is used because the slot itself is never shown here: isVisible() would be
        // false for its children whatever their own state.
        QVERIFY(slot.trashHitArea()->isHidden());
        QVERIFY(slot.eyeHitArea()->isHidden());
        QCOMPARE(slot.trashHitArea()->size(), QSize(27, 28));
        QCOMPARE(slot.rect_crop.rect, QRectF(0, 0, 1, 1));
    }

    // The slot stays 160 wide and fits the picture into 160x160 below a 35-pixel strip. 2000x1000
    // scales by 0.08 to 160x80, so the height is 35 + 80 = 115. 1000x2000 becomes 80x160, centred
    // at x = (160 - 80) / 2 = 40, and the height is 35 + 160 = 195.
    void the_slot_fits_its_picture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("wide") << QSize(2000, 1000) << 115 << QRect(0, 35, 160, 80);
        QTest::newRow("tall") << QSize(1000, 2000) << 195 << QRect(40, 35, 80, 160);
        QTest::newRow("square") << QSize(300, 300) << 195 << QRect(0, 35, 160, 160);
    }
    void the_slot_fits_its_picture()
    {
        QFETCH(QSize, picture);
        QFETCH(int, height);
        QFETCH(QRect, drawn);
        widget_reference slot(1);
        // A child of a hidden widget never counts as visible, so the eye check below needs the
        // slot on screen.
        slot.show();
        slot.loadImageInternal(solid_picture(picture.width(), picture.height(), 0xFF336699),
                               true);
        QCOMPARE(slot.height(), height);
        QCOMPARE(slot.pictureRect(), drawn);
        QVERIFY(slot.eyeHitArea()->isVisible());
        // QRect::right() is the last column inside the rectangle, so the + 1 gives the first one
        // past it: the trash area starts there without a gap or overlap.
        QCOMPARE(slot.eyeHitArea()->geometry().right() + 1, slot.trashHitArea()->x());
    }

    void a_load_at_the_limit_leaves_the_eye_off_silently()
    {
        recording_reference_host host;
        ShownBoxes boxes;
        ref_image_bar bar;
        bar.setWidgetCount(2);
        bar.setCurrentModelLimit(1);
        const QString first = save_picture(solid_picture(8, 8, 0xFFFF0000), host.scratch.filePath("red.png"));
        const QString second = save_picture(solid_picture(8, 8, 0xFF00FF00), host.scratch.filePath("green.png"));
        QSignalSpy loaded(&bar, &ref_image_bar::referenceImageLoaded);
        bar.slotAt(0)->loadImage(first);
        QVERIFY(bar.slotAt(0)->isEyeChecked());
        // The limit is checked against the tab's pictures, which the test fills in by hand. This
        // entry for ref1 uses up the limit of 1, so the next load into ref2 must come up with its
        // eye off.
        host.tabPictures = {{"ref1", {}}};

        bar.slotAt(1)->loadImage(second);
        QVERIFY(bar.slotAt(1)->hasImage());
        QVERIFY(!bar.slotAt(1)->isEyeChecked());
        QCOMPARE(bar.slotAt(1)->filePath, second);

        // The replaced picture does not count against the limit.
        host.tabPictures.insert("ref2", {false, QRectF(0, 0, 1, 1)}); // as the window syncs the tab
        // ref2 is stored as switched off and ref1's own entry is being replaced, so 0 of 1 are in
        // use and the eye stays on.
        bar.slotAt(0)->loadImage(second);
        QVERIFY(bar.slotAt(0)->isEyeChecked());
        // The load that left its eye off is announced as well: three loads, three signals, with
        // the slot's name as first argument.
        QCOMPARE(loaded.count(), 3);
        QCOMPARE(loaded.last().at(0).toString(), QString("ref1"));
        QVERIFY(boxes.shown.isEmpty());
        // At least one call for each load; more would be fine.
        QVERIFY(host.count("fixup_image") >= 3);
    }

    void an_eye_over_the_limit_cannot_be_switched_on()
    {
        ShownBoxes boxes;
        widget_reference slot(1);
        slot.show();
        slot.loadImageInternal(solid_picture(8, 8, 0xFF0000FF), true);
        // Sets the over-limit state directly, so the test needs no bar. The flag blocks only the
        // way from off to on; switching off still works and shows no box.
        slot.forceDrawDisabled = true;
        QSignalSpy changed(&slot, &widget_reference::stateChanged);
        slot.eyeButton()->click(); // on -> off: no message
        QVERIFY(!slot.isEyeChecked());
        QVERIFY(boxes.shown.isEmpty());
        slot.eyeButton()->click(); // off -> on is refused
        QVERIFY(!slot.isEyeChecked());
        QCOMPARE(boxes.shown, QStringList{"Reference image limit: Too many reference images for this AI. "
                                          "Deactivate another image or choose a different AI."});
        // The accepted click and the refused one must both be noticed by listeners; the exact
        // number of signals is left open.
        QVERIFY(changed.count() >= 2);
        slot.updateEyeButtonToolTip();
        QVERIFY(slot.eyeButton()->toolTip().startsWith("Too many reference images"));
    }

    void base64_out_is_the_loaded_text_or_a_new_jpeg()
    {
        recording_reference_host host;
        widget_reference slot(1);
        const QString stored = picture_base64(solid_picture(6, 4, 0xFF808000));
        slot.loadImageFromBase64(stored, "photo.png");
        // Text that came in as base64 goes out unchanged, so storing and loading a picture again
        // and again costs no quality.
        QCOMPARE(slot.getImageAsBase64(), stored);
        QCOMPARE(slot.image.size(), QSize(6, 4));

        const QString path = save_picture(solid_picture(6, 4, 0xFF808000), host.scratch.filePath("photo.png"));
        // A load from a file has to drop the base64 text kept from the load before, or the slot
        // would go on handing out the older picture.
        slot.loadImage(path);
        const QByteArray jpeg = QByteArray::fromBase64(slot.getImageAsBase64().toLatin1());
        // These are the first bytes of a JPEG. The source file is a PNG, so they show that the
        // picture was encoded anew and the file's bytes were not passed on.
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
        QCOMPARE(QImage::fromData(jpeg).size(), QSize(6, 4));
    }

    void pictures_from_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::newRow("png") << bl::test::encoded(solid_picture(6, 5, 0xFF00FF00), "PNG") << true;
        QTest::newRow("jpeg") << bl::test::encoded(solid_picture(6, 5, 0xFF00FF00), "JPEG") << true;
        // The test sets a cap of 0.05 megapixels, which is 50,000 pixels. 400x300 makes 120,000
        // and is refused, while the 6x5 pictures have only 30.
        QTest::newRow("over the pixel cap") << bl::test::encoded(solid_picture(400, 300, 0xFF00FF00), "PNG") << false;
        QTest::newRow("a format not taken from outside") << bl::test::encoded(solid_picture(6, 5, 0xFF00FF00), "BMP") << false;
        QTest::newRow("not an image") << QByteArray("not an image") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    // Bytes from a download decode on a worker within the pixel cap: the slot keeps its picture
    // until the decode is done, then takes the new one or stays as it was.
    void pictures_from_bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, 0.05);
        // The cap lives in the application's settings and would reach later tests. The guard
        // removes it even when a failed check returns early.
        const auto restore = qScopeGuard([] { QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key); });
        widget_reference slot(1);
        // A size that differs from the 6x5 of the new pictures, so that "kept" and "replaced" can
        // be told apart below.
        slot.loadImageInternal(solid_picture(4, 4, 0xFF123456), true);
        std::optional<bool> told;
        slot.loadImageFromData(bytes, "x.png", [&](bool took) { told = took; });
        // No event has been handled since the call, so these two checks hold even if the worker
        // has already finished.
        QCOMPARE(slot.image.size(), QSize(4, 4));
        QVERIFY(!told);
        // Runs the event loop until the callback has come. `told` is an optional, so an answer of
        // false ends the wait too.
        QTRY_VERIFY(told);
        QCOMPARE(*told, taken);
        QCOMPARE(slot.image.size(), taken ? QSize(6, 5) : QSize(4, 4));
        // Pure green may come back a little under 255 and red a little over 0, hence the limits of
        // 240 and 16.
        if (taken) // JPEG is lossy
            QVERIFY(qGreen(slot.image.pixel(2, 2)) > 240 && qRed(slot.image.pixel(2, 2)) < 16);
    }

    // Bad base64 is handled differently from bad bytes in loadImageFromData(): the old picture
    // goes instead of staying, and it is gone when the call returns.
    void undecodable_base64_empties_the_slot()
    {
        widget_reference slot(1);
        slot.loadImageInternal(solid_picture(4, 4, 0xFF123456), true);
        slot.loadImageFromBase64("bm90IGFuIGltYWdl", "x.png");
        QVERIFY(!slot.hasImage());
    }

    void a_later_change_overtakes_a_decode_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("newer bytes") << "bytes" << QSize(5, 5);
        QTest::newRow("a picture taken in") << "picture" << QSize(3, 3);
        // A default QSize is invalid and stands for "no picture" in the final comparison.
        QTest::newRow("the slot cleared") << "clear" << QSize();
    }
    // What the user did last stays in the slot, whichever decode ends last.
    void a_later_change_overtakes_a_decode()
    {
        QFETCH(QString, change);
        QFETCH(QSize, shown);
        widget_reference slot(1);
        bool first_told = false;
        // Once overtaken, this callback must not run at all, not even with false.
        slot.loadImageFromData(bl::test::encoded(solid_picture(7, 7, 0xFFFF0000), "PNG"), "first.png",
                               [&](bool) { first_told = true; });
        if (change == "bytes")
            slot.loadImageFromData(bl::test::encoded(solid_picture(5, 5, 0xFF0000FF), "PNG"), "second.png");
        else if (change == "picture")
            slot.loadImageInternal(solid_picture(3, 3, 0xFF0000FF), true);
        else
            slot.clearImage();
        // Lets both decodes finish in whatever order they like, so a late first result would have
        // had its chance to overwrite the newer state.
        settle_decodes();
        QVERIFY(!first_told);
        QCOMPARE(slot.hasImage() ? slot.image.size() : QSize(), shown);
    }

    void a_slot_gone_while_decoding()
    {
        // Made with new so that the test can delete it while its decode is under way.
        auto* slot = new widget_reference(1);
        bool told = false;
        // The larger picture keeps the worker busy for longer, which makes it likely that the
        // delete comes first. The outcome must be the same either way.
        slot->loadImageFromData(bl::test::encoded(solid_picture(900, 700, 0xFFFF0000), "PNG"), "big.png",
                                [&](bool) { told = true; });
        delete slot;
        // Runs what the decode left in the queue. The callback must have died with the slot,
        // though the `told` it refers to is still alive.
        settle_decodes();
        QVERIFY(!told);
    }

    void clearing_signals_once_per_change()
    {
        widget_reference slot(1);
        QSignalSpy changed(&slot, &widget_reference::stateChanged);
        slot.clearImage();
        QCOMPARE(changed.count(), 0);
        slot.loadImageInternal(solid_picture(4, 4, 0xFF123456), true);
        // With the eye off, the slot differs from an empty one in two ways, the picture and the
        // eye; clearing undoes both, and two signals are expected.
        slot.setButtonEyeChecked(false);
        // Forgets the signals of the load and of the eye, so that only those of clearImage() are
        // counted.
        changed.clear();
        slot.clearImage();
        QCOMPARE(changed.count(), 2);
        QVERIFY(slot.isEyeChecked());
        QVERIFY(slot.filePath.isEmpty());
        QCOMPARE(slot.height(), 195);
    }

    void a_stored_name_never_becomes_the_slots_file()
    {
        recording_reference_host host;
        host.projectFolder = host.scratch.filePath("project");
        QVERIFY(QDir().mkpath(host.projectFolder));
        // A real picture outside the project, in magenta, whose full path is then passed as the
        // stored name of a cyan one. The colours tell which of the two ends up in the slot's file.
        const QString outside = save_picture(solid_picture(4, 4, 0xFFFF00FF), host.scratch.filePath("secret.png"));
        widget_reference slot(1);
        slot.loadImageFromBase64(picture_base64(solid_picture(4, 4, 0xFF00FFFF)), outside);
        QVERIFY(vel::isTempImageFile(slot.filePath));
        // Of the stored path only the last part survives, as the name of a temporary file.
        QCOMPARE(QFileInfo(slot.filePath).fileName(), QString("secret.png"));

        slot.save_to_project_folder();
        const QString copied = host.projectFolder + "/secret.png";
        // Cyan shows that the stored picture was copied; had the name been taken as a path, the
        // magenta file would be in the project folder.
        QCOMPARE(QImage(copied).pixel(0, 0), 0xFF00FFFFu);

        // A bare name from a download is not a file either.
        const QString before = slot.filePath;
        slot.loadImageFromData(bl::test::file_bytes(outside), "../../secret.png");
        // The path changes only when the decode has been taken in, so this also waits for the
        // worker.
        QTRY_VERIFY(slot.filePath != before);
        QVERIFY(vel::isTempImageFile(slot.filePath));
    }

    void copies_into_the_project_folder()
    {
        recording_reference_host host;
        ShownBoxes boxes;
        widget_reference slot(2);
        // Loaded without a file, so the copy takes its name from the slot and becomes a JPEG:
        // ref2.jpg.
        slot.loadImageInternal(solid_picture(5, 5, 0xFF204060), true);
        slot.save_to_project_folder(); // no project folder: nothing happens
        QVERIFY(boxes.shown.isEmpty());

        host.projectFolder = host.scratch.filePath("project");
        QVERIFY(QDir().mkpath(host.projectFolder));
        slot.save_to_project_folder();
        slot.save_to_project_folder();
        // The second copy gets a number instead of overwriting the first. It is listed first
        // because a blank sorts before a dot.
        QCOMPARE(QDir(host.projectFolder).entryList(QDir::Files), (QStringList{"ref2 2.jpg", "ref2.jpg"}));
        QCOMPARE(QImage(host.projectFolder + "/ref2.jpg").size(), QSize(5, 5));

        const QString source = host.scratch.filePath("original.png");
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray png = QByteArray::fromBase64(picture_base64(solid_picture(3, 3, 0xFF010203)).toLatin1());
        // Decoders stop at the end of the PNG data, so these extra bytes survive only if the file
        // itself is copied and not encoded again from the picture.
        out.write(png + "trailing bytes kept");
        out.close();
        slot.loadImage(source);
        slot.save_to_project_folder();
        QCOMPARE(bl::test::file_bytes(host.projectFolder + "/original.png"), bl::test::file_bytes(source));

        // A picture whose file has gone is saved under that name in the format of its suffix.
        QVERIFY(QFile::remove(source));
        // The slot still holds the picture in memory. original.png is already taken in the project
        // folder, so the new file is "original 2.png".
        slot.save_to_project_folder();
        QCOMPARE(QImageReader(host.projectFolder + "/original 2.png").format(), QByteArray("png"));
        QVERIFY(boxes.shown.isEmpty());
    }

    void a_failed_copy_names_its_target()
    {
        recording_reference_host host;
        ShownBoxes boxes;
        // This folder is never created, so writing the copy has to fail.
        host.projectFolder = host.scratch.filePath("missing/folder");
        widget_reference slot(1);
        slot.loadImageInternal(solid_picture(5, 5, 0xFF204060), true);
        slot.save_to_project_folder();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().startsWith("Copy to project folder: "));
        // The box shows the path with the separators of the platform, so the expected text is
        // converted as well.
        QVERIFY(boxes.shown.first().contains(QDir::toNativeSeparators(host.projectFolder + "/ref1.jpg")));
    }

    void the_context_menu_offers_what_the_slot_can_do()
    {
        recording_reference_host host;
        UrlCatcher desktop;
        widget_reference empty(1);
        // An empty slot offers no entries, and the empty choice would pick none anyway.
        QCOMPARE(runContextMenu(empty, QString()), QStringList());

        widget_reference slot(2);
        slot.loadImageInternal(solid_picture(4, 4, 0xFF204060), true);
        // The picture has no file yet, so there is no entry for the file browser; it appears after
        // loadImage() below.
        QCOMPARE(runContextMenu(slot, "Show in View"), (QStringList{"Show in View", "Copy to project folder"}));
        // The filter keeps each recorded call that contains "view", so a second one would show up
        // in the joined text. The slot named ref2 is passed on as index 1, counted from zero.
        QCOMPARE(host.calls.filter("view").join(","), QString("setup_reference_image_view 1"));
        QVERIFY(host.calls.contains("zoom_to_fit"));

        const QString path = save_picture(solid_picture(4, 4, 0xFF204060), host.scratch.filePath("shown.png"));
        slot.loadImage(path);
        runContextMenu(slot, "Show in File Browser");
        // The folder that holds the picture is opened, not the picture.
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(host.scratch.path())});
    }

    void clicking_the_slot_loads_the_chosen_file()
    {
        recording_reference_host host;
        const QString folder = host.scratch.filePath("pictures");
        QVERIFY(QDir().mkpath(folder));
        // The dialog is expected to start in the folder remembered under this key.
        host.settingsStore.setValue("path_image_loaded", folder);
        const QString path = save_picture(solid_picture(7, 3, 0xFF445566), folder + "/chosen.png");
        QString startedIn;
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            // On failure this leaves only the lambda; the test function goes on and its later
            // checks still run.
            QVERIFY(files);
            startedIn = files->directory().absolutePath();
            files->selectFile(path);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");
        };
        widget_reference slot(1);
        slot.click();
        vel::message_box::scripted_answer = nullptr;
        QCOMPARE(startedIn, folder);
        QCOMPARE(slot.filePath, path);
        QCOMPARE(slot.image.size(), QSize(7, 3));
    }

    void drops_fill_the_slot_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("image data") << "image" << true;
        QTest::newRow("text only") << "text" << false;
        QTest::newRow("cloud tile") << "cloud" << true;
        QTest::newRow("cloud tile refused") << "cloud refused" << false;
    }
    void drops_fill_the_slot()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        recording_reference_host host;
        // A plain QObject will do as the dragged tile.
        QObject tile;
        widget_reference slot(1);
        auto* mime = new QMimeData;
        const QImage picture = solid_picture(9, 4, 0xFF778899);
        if (kind == "file")
            mime->setUrls({QUrl::fromLocalFile(save_picture(picture, host.scratch.filePath("dropped.png")))});
        else if (kind == "image")
            mime->setImageData(picture);
        else
            mime->setText("just words");
        if (kind.startsWith("cloud")) {
            // A cloud drop carries the same text as the refused "text only" row; what makes it
            // acceptable is the tile that the host reports as being dragged.
            host.draggedTile = &tile;
            // When the host cannot start the download the drop is refused, though the request has
            // been recorded by then.
            host.downloadStarts = kind == "cloud";
        }
        int other_events = 0;
        // A zero timer fires as soon as an event loop runs, so a nested loop inside the drop
        // handler would raise the count to 1.
        QTimer::singleShot(0, this, [&] { ++other_events; });
        QCOMPARE(drop(slot, mime), accepted);
        // Deleted before the slot is examined, so the slot must have taken all it needs during the
        // drop.
        delete mime;
        // The drop handled no other event inside it: a slot run there could tear the slot down.
        QCOMPARE(other_events, 0);
        if (kind.startsWith("cloud")) {
            QCOMPARE(host.downloads.size(), 1);
            // The download is told which slot to fill. No picture has arrived yet, so the checks
            // after this do not apply.
            QCOMPARE(host.downloads.first().second, &slot);
            return;
        }
        QCOMPARE(slot.hasImage(), accepted);
        if (accepted) {
            QCOMPARE(slot.image.size(), QSize(9, 4));
            // Image data without a file of its own must also end up as a file on disk.
            QVERIFY(QFileInfo(slot.filePath).isFile());
        }
    }

    void another_programs_picture_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("taken");
        const QImage picture = solid_picture(9, 4, 0xFF778899);
        QTest::newRow("png") << "image/png" << bl::test::encoded(picture, "PNG") << true << true;
        QTest::newRow("jpeg") << "image/jpeg" << bl::test::encoded(picture, "JPEG") << true << true;
        // Accepted but not taken: the drop is judged by its type before the decode starts, and the
        // cap of 50,000 pixels stops the 120,000 of this picture on the worker.
        QTest::newRow("over the pixel cap") << "image/png" << bl::test::encoded(solid_picture(400, 300, 0xFF778899), "PNG")
                                            << true << false;
        // The drop also offers Qt's decoded image, and the slot must not fall back on it for a
        // type it refuses.
        QTest::newRow("a type not taken from outside") << "image/bmp" << bl::test::encoded(picture, "BMP") << false << false;
    }
    // A picture dropped from another program decodes on a worker within the pixel cap, never by
    // Qt on the GUI thread.
    void another_programs_picture()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(bool, taken);
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, 0.05);
        const auto restore = qScopeGuard([] { QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key); });
        recording_reference_host host;
        widget_reference slot(1);
        platform_drop_data data(type, bytes);
        QCOMPARE(drop(slot, &data), accepted);
        settle_decodes();
        // Zero requests for the decoded image: the picture came from the raw bytes, or not at all.
        QCOMPARE(data.decodes, 0);
        QCOMPARE(slot.hasImage(), taken);
        if (taken) {
            QCOMPARE(slot.image.size(), QSize(9, 4));
            QVERIFY(vel::isTempImageFile(slot.filePath));
        }
    }

    void a_slot_dropped_on_another_hands_over_its_picture()
    {
        recording_reference_host host;
        widget_reference source(1);
        widget_reference target(2);
        const QString stored = picture_base64(solid_picture(4, 4, 0xFF102030));
        source.loadImageFromBase64(stored, "kept.png");
        // This static pointer is how the target knows that the drag comes from another slot. It is
        // reset below because `source` ends with the test.
        widget_reference::widget_being_dragged = &source;
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(source.filePath)});
        QVERIFY(drop(target, mime));
        delete mime;
        widget_reference::widget_being_dragged = nullptr;
        QCOMPARE(target.filePath, source.filePath);
        // The drop itself carries only a file URL, and a slot loaded from a file would answer with
        // a new JPEG. Equal text shows that it was handed over from the source slot.
        QCOMPARE(target.getImageAsBase64(), stored);
    }
};

// The moc output is included below because the classes with Q_OBJECT are defined in this source
// file.
BL_TEST_MAIN(test_widget_reference)
#include "test_widget_reference.moc"
