/*
 * Pastes encoded pictures into a main window as another program would offer them, and checks what
 * ends up on disk, in message boxes and in the view. A test makes a window on a folder, wraps the
 * bytes in mime data under an image type and sends Ctrl+V. It then polls, because the outcome
 * comes after the paste has returned. The tests cover bytes that are taken, bytes that are refused
 * and a folder that cannot be written.
 */
#include "bl_test_main.h"
#include "scratch_filesystem.h"
#include "scripted_boxes.h"
#include "test_files.h"
#include "window_fixture.h"

#include "vel/image/image_freeimage.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QByteArray encoded(QSize size, QColor colour, const char* format)
{
    // RGB32 has no alpha channel, so one picture suits PNG, JPEG and BMP alike.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return bl::test::encoded(image, format);
}

// What another program puts on the clipboard: bytes in an image type.
std::unique_ptr<QMimeData> outside_image(const QString& type, const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(type, bytes);
    return data;
}

// The bytes on the clipboard, pasted with Ctrl+V where the window has its focus (the prompt box).
void paste(MainWindow& window, std::unique_ptr<QMimeData> data)
{
    // The clipboard takes ownership of the mime data, hence release(). It must be filled before
    // the key press that reads it.
    QApplication::clipboard()->setMimeData(data.release());
    bl::test::press_key(window, QKeySequence::Paste);
}

// Hidden and system entries are listed too, so a leftover temporary with a dot name counts. An
// entry named filler is left out: a folder holding nothing else counts as empty.
QStringList entries_of(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("filler"));
    return names;
}

} // namespace

// Pictures pasted or dropped from other programs: decoded off the GUI thread
// within the pixel cap, and written into the project folder whole or not at all.
class test_window_pasted_images : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test row, failed ones included, so the tiny pixel cap stored by one test
    // does not reach the next.
    void cleanup() { QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key); }

    void outside_bytes_are_written_as_a_screenshot_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "image/png" << QByteArray("PNG");
        QTest::newRow("jpeg") << "image/jpeg" << QByteArray("JPEG");
    }
    void outside_bytes_are_written_as_a_screenshot()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        auto window = bl::test::make_window_on_folder(dir.path());
        scripted_boxes boxes;
        auto data = outside_image(type, encoded({7, 5}, Qt::cyan, format.constData()));
        paste(*window, std::move(data));
        // Decoded on a worker: nothing is there yet when the paste returns.
        QVERIFY(entries_of(dir.path()).isEmpty());
        // The macro runs the event loop between its checks, which lets the decoded picture reach
        // the window.
        QTRY_COMPARE(entries_of(dir.path()).size(), 1);
        const QString written = entries_of(dir.path()).first();
        QVERIFY2(written.startsWith("Screenshot ") && written.endsWith(".png"), qPrintable(written));
        QCOMPARE(QImage(dir.filePath(written)).size(), QSize(7, 5));
        QVERIFY(boxes.boxes.isEmpty());
    }

    // 400 x 300 is 120000 pixels, over the cap of 50000. The damaged PNG keeps its 33 bytes of
    // signature and header but loses its pixels; at 40 x 30 it is under the cap, so only the
    // damage can refuse it. The BMP is whole and small and fails by its type.
    void refused_outside_bytes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("over the pixel cap") << "image/png" << encoded({400, 300}, Qt::red, "PNG")
                                            << "The image could not be taken:\n\n400 x 300 pixels exceed the limit of 50000 pixels";
        QTest::newRow("damaged") << "image/png" << encoded({40, 30}, Qt::red, "PNG").left(40)
                                 << "The image could not be taken:\n\n";
        QTest::newRow("a type the program does not take") << "image/bmp" << encoded({4, 3}, Qt::red, "BMP")
                                                          << "The image is not in a format the program takes";
    }
    void refused_outside_bytes()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        auto window = bl::test::make_window_on_folder(dir.path());
        // 0.05 megapixels are 50000 pixels, the number the first row expects in the message.
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, 0.05);
        scripted_boxes boxes;
        auto data = outside_image(type, bytes);
        paste(*window, std::move(data));
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Error"));
        QVERIFY2(boxes.boxes[0].text.startsWith(text), qPrintable(boxes.boxes[0].text));
        QVERIFY(entries_of(dir.path()).isEmpty());
        QCOMPARE(window->image_view().kind(), MainViewKind::none);
    }

    void screenshot_that_cannot_be_written_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full") << "full" << "The disk is full.";
        QTest::newRow("read-only") << "read-only" << "The folder is on a read-only disk.";
        QTest::newRow("folder gone") << "gone" << "The folder no longer exists.";
    }
    // Told with why, shown unsaved, and no half-written file or temporary left.
    void screenshot_that_cannot_be_written()
    {
        QFETCH(QString, disk);
        QFETCH(QString, reason);
        bl::test::scratch_filesystem scratch(64 * 1024);
        QTemporaryDir plain;
        // Not created: the path names a missing folder inside an existing one.
        QString folder = plain.filePath("gone");
        if (disk != "gone") {
            // Only the full and read-only rows need the scratch filesystem, so the third runs even
            // where it is unavailable.
            if (!scratch.available())
                QSKIP(qPrintable(scratch.reason()));
            folder = scratch.path();
            QVERIFY(disk == "full" ? scratch.fill() : scratch.set_read_only(true));
        }
        auto window = bl::test::make_window_on_folder(folder);
        scripted_boxes boxes;
        auto data = outside_image("image/png", encoded({300, 200}, Qt::yellow, "PNG"));
        paste(*window, std::move(data));
        QTRY_COMPARE(boxes.boxes.size(), 1);
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.startsWith("Could not write: " + folder + "/Screenshot "), qPrintable(text));
        QVERIFY2(text.endsWith(reason), qPrintable(text));
        QCOMPARE(window->image_view().kind(), MainViewKind::reference);
        QCOMPARE(window->image_view().image().width(), 300);
        // A missing folder lists as empty anyway, so for that row the parent is listed, where a
        // folder made again would show.
        QCOMPARE(entries_of(disk == "gone" ? plain.path() : folder), QStringList());
    }
};

BL_TEST_MAIN(test_window_pasted_images)
#include "test_window_pasted_images.moc"
