/*
 * Tests how the main window treats project folder files that cannot be shown, or whose name and
 * format disagree: plain text, half a PNG or a picture over the pixel cap named .png, and a PNG
 * named .jpg. Both tests write their files into a temporary folder before window_on() starts a
 * window there, then open them through the thumbnail bar and check the view, its notice and the
 * tile's load_failed flag.
 */
#include "bl_test_main.h"
#include "window_fixture.h"

#include "app/view_load_notice.h"
#include "bridges/exiftool.h"
#include "dam/thumbnail_bar_icon.h"
#include "dam/widget_thumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Encodes in memory, so a caller can cut the bytes short or store them under another suffix;
// QImage would pick the format from the suffix if it saved to a path itself.
QByteArray png_bytes(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// QVERIFY and QCOMPARE return from this function alone: a failed write marks the test as failed,
// yet the caller runs on.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// QFileInfo equality compares the files meant, not the spelling of their paths. The result is null
// when the row has no tile for the file.
widget_thumbnail* tile_of(MainWindow& window, const QString& path)
{
    for (widget_thumbnail* tile : window.folder().local_row_tiles())
        if (QFileInfo(tile->path) == QFileInfo(path))
            return tile;
    return nullptr;
}

// A window started on the folder, its start-up done and every thumbnail of the bar delivered.
std::unique_ptr<MainWindow> window_on(const QString& folder, const QVariantMap& stored = {})
{
    auto window = bl::test::make_window_on_folder(folder, stored);
    // A timeout leaves a warning in the log and still returns the window, so the test's own checks
    // decide.
    if (!QTest::qWaitFor([&] { return window->image_view().ready() && !window->folder().bar_icon()->is_busy(); }))
        qWarning("The window on %s did not settle", qPrintable(folder));
    return window;
}

} // namespace

// Files of the project folder that give no picture, or that are named for another format.
class test_window_bad_files : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }

    void init()
    {
        // These statics outlive a window, so a selection left by the previous test or data row is
        // cleared first.
        widget_thumbnail::widget_thumbnail_selected = nullptr;
        widget_thumbnail::widget_thumbnail_newest_selected = nullptr;
    }

    // A file that gives no picture says why in the view; the next good one takes the words away.
    void bad_file_says_why_in_the_view_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<double>("cap_megapixels");
        QTest::addColumn<QString>("reason");
        // 60 x 40 makes 2400 pixels: far below a cap of 200 megapixels, but above the 0.002
        // megapixels (2000 pixels) of the last row.
        const QByteArray png = png_bytes({60, 40}, Qt::darkGreen);
        QTest::newRow("not a picture") << QByteArray("plain text, not pixels") << 200.0
                                       << "The file is not a readable PNG picture: it may be damaged or incomplete.";
        QTest::newRow("cut short") << png.left(png.size() / 2) << 200.0
                                   << "The file is not a readable PNG picture: it may be damaged or incomplete.";
        QTest::newRow("over the pixel cap")
            << png << 0.002 << "The picture is too large to open: 60 x 40 pixels exceed the limit of 2000 pixels.";
    }
    void bad_file_says_why_in_the_view()
    {
        QFETCH(QByteArray, content);
        QFETCH(double, cap_megapixels);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString good = bl::test::write_png(dir.filePath("a good.png"), {30, 20}, Qt::red);
        const QString bad = dir.filePath("bad.png");
        write_file(bad, content);
        auto window = window_on(dir.path(), {{"image_decode_max_megapixels", cap_megapixels}});
        const view_load_notice* notice = window->image_view().load_notice();
        QVERIFY(notice);

        QVERIFY(bl::test::open_from_bar(*window, bad));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), "\"bad.png\" cannot be shown.\n\n" + reason);
        QVERIFY(tile_of(*window, bad)->load_failed);

        // Same window and same notice object as before, so a notice that stayed up would be caught
        // here.
        QVERIFY(bl::test::open_from_bar(*window, good));
        QVERIFY(!notice->isVisible());
        QVERIFY(window->image_view().image().width() > 0);
    }

    // A PNG saved under a JPEG name shows, in the view and on its tile.
    void misnamed_picture_shows()
    {
        QTemporaryDir dir;
        const QString misnamed = dir.filePath("really a png.jpg");
        write_file(misnamed, png_bytes({48, 32}, Qt::blue));
        auto window = window_on(dir.path());
        QVERIFY(bl::test::open_from_bar(*window, misnamed));
        QCOMPARE(window->image_view().image().width(), 48);
        QVERIFY(!window->image_view().load_notice()->isVisible());
        const widget_thumbnail* tile = tile_of(*window, misnamed);
        QVERIFY(!tile->load_failed);
        QCOMPARE(tile->full_size, QSize(48, 32));
    }
};

BL_TEST_MAIN(test_window_bad_files)
#include "test_window_bad_files.moc"
