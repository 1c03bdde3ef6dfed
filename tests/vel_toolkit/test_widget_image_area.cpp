/*
 * Loads real files into widget_image_area by path, by drop and by file-open event, and checks
 * which picture the view shows, what is announced and what happens on failure. The pictures are
 * written once into a temporary folder and shared by the tests. A successful load emits
 * signal_image_load, to which some tests connect the step that fills modified. Message boxes are
 * answered by a scripted function held in vel::message_box; it is shared state, so cleanup()
 * clears it after every test.
 */
#include "bl_test_main.h"

#include "bridges/exiftool.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/message_box.h"
#include "vel/ui/scene_image.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QFileOpenEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// What the main window does on a load: fill the picture that the view draws over the canvas.
void fill_modified_on_load(vel::widget_image_area& area)
{
    // The area is sender and context object at once, so the connection ends with it and the
    // captured reference can't dangle.
    QObject::connect(&area, &vel::widget_image_area::signal_image_load, &area,
                     [&area] { area.modified = area.unedited; });
}

// Filled by the scripted answer; a count of 0 means that no box appeared.
struct box_seen
{
    QString title;
    QString text;
    int count = 0;
};

} // namespace

class test_widget_image_area : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // PNG is lossless, so its pixels can be compared exactly after loading.
    QString landscape;
    // Its name holds a non-ASCII letter, so loading it also exercises the handling of such paths.
    QString portrait_jpeg;

    // Returns an empty path if the file can't be opened. The local QFile closes on return, so the
    // bytes are on disk before the caller uses the path.
    QString write_file(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }

    // QImage picks the format from the suffix of the name. An empty result means the picture
    // wasn't saved, which initTestCase() checks.
    QString write_image(const QString& name, QSize size, QColor colour)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = dir.filePath(name);
        return picture.save(path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // Installed before the first load and shut down in cleanupTestCase(), so all tests share
        // one bridge.
        vel::exiftool::install_metadata_bridge();
        QVERIFY(dir.isValid());
        landscape = write_image("landscape.png", QSize(600, 300), Qt::red);
        portrait_jpeg = write_image("portrait è.jpg", QSize(200, 400), Qt::blue);
        QVERIFY(!landscape.isEmpty() && !portrait_jpeg.isEmpty());
    }
    void cleanupTestCase() { vel::exiftool::shutdown(false); }
    // The scripted answers capture locals of a test by reference and mustn't stay installed once
    // it has returned.
    void cleanup() { vel::message_box::scripted_answer = nullptr; }

    void load_shows_the_canvas_fitted_data();
    void load_shows_the_canvas_fitted();
    void unreadable_file_is_reported_and_keeps_the_image_data();
    void unreadable_file_is_reported_and_keeps_the_image();
    void missing_path_is_ignored_silently();
    void drops_load_only_a_local_file_data();
    void drops_load_only_a_local_file();
    void file_open_event_is_consumed();
    void unedited_only_shows_the_loaded_copy();
    void last_folder_comes_from_the_settings();
    void moving_the_area_is_announced();
};

void test_widget_image_area::load_shows_the_canvas_fitted_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("jpeg");
    // Rows are built after initTestCase(), so both paths are already filled in.
    QTest::newRow("png") << landscape << QSize(600, 300) << false;
    QTest::newRow("jpeg with a non-ASCII name") << portrait_jpeg << QSize(200, 400) << true;
}

void test_widget_image_area::load_shows_the_canvas_fitted()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, jpeg);
    // The flags choose the picture shown: true, false gives the canvas; a second flag of true
    // gives unedited; false, false gives modified.
    vel::widget_image_area area(nullptr, true, false, true);
    area.resize(500, 400);
    area.show();
    // Connected before the load, because modified is filled while the load signal is being
    // delivered.
    fill_modified_on_load(area);
    QSignalSpy loads(&area, &vel::widget_image_area::signal_image_load);
    float fitted_zoom = 0;
    area.view->on_zoom_changed = [&](float z) { fitted_zoom = z; };

    area.load_image(file);

    QCOMPARE(loads.count(), 1);
    QCOMPARE(loads.at(0).at(0).toString(), file);
    QCOMPARE(QSize(area.image.width(), area.image.height()), size);
    // Four bytes per pixel are expected for the JPEG too, although it has no alpha channel.
    QCOMPARE(area.image.bytes_per_pixel(), 4);
    QCOMPARE(area.unedited.size(), size);
    QCOMPARE(area.unedited.is_jpeg, jpeg);
    // The item shows the transparent canvas of the image's size.
    QCOMPARE(area.view->item->image(), static_cast<QImage*>(&area.canvas));
    QCOMPARE(area.canvas.size(), size);
    // A pixel value of 0 is fully transparent, so the canvas hides nothing of the picture drawn
    // with it.
    QCOMPARE(area.canvas.pixel(size.width() / 2, size.height() / 2), 0u);
    QCOMPARE(area.view->view->sceneRect(), QRectF(QPointF(0, 0), QSizeF(size)));
    // In a 500 x 400 area the 600 x 300 picture is limited by its width, 500 / 600 or about 0.83,
    // and the 200 x 400 one by its height, just under 400 / 400 once the frame is taken off.
    QVERIFY(fitted_zoom > 0.5f && fitted_zoom < 1.0f);
    QCOMPARE(area.view->get_zoom_level(), fitted_zoom);
}

void test_widget_image_area::unreadable_file_is_reported_and_keeps_the_image_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not an image") << "notes.jpg" << QByteArray("this is plain text, not a JPEG") << "format";
    // The length must be given because the literal contains zero bytes, at which a plain
    // construction would stop. The 16 bytes are the 8-byte signature, a 4-byte length and the
    // chunk name, so the data ends before any dimensions.
    QTest::newRow("truncated png") << "cut.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "format";
    QTest::newRow("empty") << "empty.png" << QByteArray() << "empty";
}

// A failed load must leave the area as the earlier one made it, so a good picture is loaded first.
void test_widget_image_area::unreadable_file_is_reported_and_keeps_the_image()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString broken = write_file(name, bytes);
    QVERIFY(!broken.isEmpty());
    vel::widget_image_area area(nullptr, true, false, true);
    fill_modified_on_load(area);
    area.load_image(landscape);
    // Created after the good load, so it counts the broken one alone.
    QSignalSpy loads(&area, &vel::widget_image_area::signal_image_load);
    box_seen box;
    // Stands in for the user: records what the box says, then accepts it so that load_image() can
    // go on.
    vel::message_box::scripted_answer = [&](QDialog* dialog) {
        auto* message = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(message);
        ++box.count;
        box.title = message->windowTitle();
        box.text = message->text();
        QCOMPARE(message->icon(), QMessageBox::Critical);
        dialog->accept();
    };

    area.load_image(broken);

    QCOMPARE(loads.count(), 0);
    QCOMPARE(box.count, 1);
    QCOMPARE(box.title, QStringLiteral("Cannot open the image"));
    // The message must quote the file's name and give the reason expected for the row.
    QVERIFY2(box.text.contains('"' + name + '"'), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    // The loaded data, the unedited copy and the picture on show all still belong to the
    // landscape.
    QCOMPARE(area.image.width(), 600);
    QCOMPARE(area.unedited.size(), QSize(600, 300));
    QCOMPARE(area.view->item->image(), static_cast<QImage*>(&area.canvas));
}

void test_widget_image_area::missing_path_is_ignored_silently()
{
    vel::widget_image_area area(nullptr, true, false, true);
    QSignalSpy loads(&area, &vel::widget_image_area::signal_image_load);
    int boxes = 0;
    vel::message_box::scripted_answer = [&](QDialog*) { ++boxes; };
    // An empty path and a file that isn't there are both dropped without a signal or a box, unlike
    // a file that exists but can't be read.
    area.load_image(QString());
    area.load_image(dir.filePath("nothing here.png"));
    QCOMPARE(loads.count(), 0);
    QCOMPARE(boxes, 0);
}

void test_widget_image_area::drops_load_only_a_local_file_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile(landscape)} << landscape;
    QTest::newRow("two files: the first")
        << QList<QUrl>{QUrl::fromLocalFile(portrait_jpeg), QUrl::fromLocalFile(landscape)} << portrait_jpeg;
    QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(dir.path())} << QString();
    QTest::newRow("a web address") << QList<QUrl>{QUrl("https://example.com/a.png")} << QString();
    // The first URL decides: a local file further down the list isn't used instead.
    QTest::newRow("a web address, then a file")
        << QList<QUrl>{QUrl("https://example.com/a.png"), QUrl::fromLocalFile(landscape)} << QString();
    QTest::newRow("no urls") << QList<QUrl>{} << QString();
}

void test_widget_image_area::drops_load_only_a_local_file()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, loaded);
    vel::widget_image_area area(nullptr, true, false, true);
    QSignalSpy loads(&area, &vel::widget_image_area::signal_image_load);
    QMimeData data;
    // This row offers the path of a real picture as plain text, which mustn't be taken for a file.
    if (urls.isEmpty())
        data.setText(landscape);
    else
        data.setUrls(urls);

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&area, &enter);
    // The drag is accepted in every row, even where the drop then loads nothing; the contents
    // matter at the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&area, &drop);

    QCOMPARE(loads.count(), loaded.isEmpty() ? 0 : 1);
    if (!loaded.isEmpty())
        QCOMPARE(loads.at(0).at(0).toString(), loaded);
}

void test_widget_image_area::file_open_event_is_consumed()
{
    vel::widget_image_area area(nullptr, true, false, true);
    QSignalSpy loads(&area, &vel::widget_image_area::signal_image_load);

    QFileOpenEvent folder(dir.path());
    // sendEvent() returns the handler's result: the event counts as handled even for a folder,
    // which loads nothing.
    QVERIFY(QApplication::sendEvent(&area, &folder));
    QCOMPARE(loads.count(), 0);

    QFileOpenEvent file(landscape);
    QVERIFY(QApplication::sendEvent(&area, &file));
    QCOMPARE(loads.count(), 1);
}

void test_widget_image_area::unedited_only_shows_the_loaded_copy()
{
    vel::widget_image_area area(nullptr, true, true, true);
    fill_modified_on_load(area);
    area.load_image(landscape);
    QCOMPARE(area.view->item->image(), static_cast<QImage*>(&area.unedited));
    QCOMPARE(area.unedited.pixelColor(10, 10), QColor(Qt::red));

    vel::widget_image_area showing_modified(nullptr, false, false, true);
    fill_modified_on_load(showing_modified);
    showing_modified.load_image(landscape);
    QCOMPARE(showing_modified.view->item->image(), static_cast<QImage*>(&showing_modified.modified));
    // On a living area, set_image(true) switches from the modified picture to the unedited one
    // without another load.
    showing_modified.set_image(true);
    QCOMPARE(showing_modified.view->item->image(), static_cast<QImage*>(&showing_modified.unedited));
}

void test_widget_image_area::last_folder_comes_from_the_settings()
{
    {
        vel::widget_image_area area(nullptr, true, false, true);
        // Without a stored setting the user's Pictures folder is the start, and no file name is
        // remembered yet.
        QCOMPARE(area.last_folder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        QVERIFY(area.last_file_name.isEmpty());
    }
    // Written before the next area is built, since the folder is expected to be there right after
    // construction.
    QSettings().setValue("last_image_load_path", dir.path());
    vel::widget_image_area area(nullptr, true, false, true);
    QCOMPARE(area.last_folder, dir.path());
    // Areas created later would otherwise start in the temporary folder.
    QSettings().remove("last_image_load_path");
}

void test_widget_image_area::moving_the_area_is_announced()
{
    vel::widget_image_area area(nullptr, true, false, true);
    area.show();
    QSignalSpy moved(&area, &vel::widget_image_area::moved);
    area.move(area.pos() + QPoint(30, 20));
    // The window system may deliver the move later and in several steps, so the check waits and
    // accepts more than one signal.
    QTRY_VERIFY(moved.count() >= 1);
}

BL_TEST_MAIN(test_widget_image_area)
#include "test_widget_image_area.moc"
