/*
 * Changes a project folder on disk while a real window shows it, and waits for the window's
 * periodic scans to bring its tiles and view into line. The helpers make picture bytes, write
 * them, find the tile of a path and start a window that has settled. The tests then remove the
 * folder during a request, grow a file in steps, replace files in two ways, rate a picture and add
 * a name that cannot be decoded. Where timing matters, a signal spy on the newcomer timer counts
 * scans, so the tests proceed scan by scan. The selected-tile pointers are static and are cleared
 * before each test.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "relay_fixture.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "app/view_load_notice.h"
#include "bridges/exiftool.h"
#include "dam/thumbnail_bar_icon.h"
#include "dam/widget_thumbnail.h"

#include "vel/image/image_unified_freeimage.h"
#include "vel/ui/button_round_quillon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Encodes in memory, so a caller can put the bytes on disk in whatever way its case needs: in one
// write, through a rename or through a raw descriptor.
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

// A picture that hardly compresses, so that its file is large enough to be written in steps.
QByteArray noise_png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so the file size and the steps cut from
    // it do not vary.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Truncate keeps the existing file and replaces its content, and the QFile destructor closes it on
// return. A failed check leaves only this helper, though the test is still marked as failed.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Compares QFileInfo objects, not strings, so two spellings of the same file match. Returns null
// while the bar has no tile for the path, which is why the callers poll it.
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
    // A window that does not settle in time is still returned, with a warning, so the checks of
    // the test itself decide the outcome.
    auto window = bl::test::make_window_on_folder(folder, stored);
    if (!QTest::qWaitFor([&] { return window->image_view().ready() && !window->folder().bar_icon()->is_busy(); }))
        qWarning("The window on %s did not settle", qPrintable(folder));
    return window;
}

} // namespace

// The project folder as the program and others change it while the window shows it: the folder
// made again, files written in steps or replaced, names no listing can hold.
class test_window_folder_changes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the bridge is installed before any window is built.
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }

    // The selection is held in static members that outlive a window, so a test would otherwise
    // begin with what the one before it had selected.
    void init()
    {
        widget_thumbnail::widget_thumbnail_selected = nullptr;
        widget_thumbnail::widget_thumbnail_newest_selected = nullptr;
    }

    // The project folder goes while a Create is out: the result, saved into the folder made
    // again, shows as usual, and so do the files that come later.
    void folder_removed_while_a_create_is_out()
    {
        // Declared before the window, so it is destroyed after it and the window has its relay
        // until the end.
        bl::test::relay_fixture relay;
        QTemporaryDir root;
        const QString folder = root.filePath("project");
        QVERIFY(QDir().mkpath(folder));
        bl::test::write_png(QDir(folder).filePath("before.png"), {30, 20}, Qt::red);
        // The folder is removed inside the request handler, which places the loss after the
        // request was sent and before its result is saved.
        relay.relay.on(QStringLiteral("proxy/img-gen"), [&](const bl::test::recorded_request&, const QJsonObject&) {
            QDir(folder).removeRecursively();
            // The window's scans find the folder gone before the answer comes.
            return relay.models.image_reply(bl::test::fake_relay_models::png_of(bl::test::fake_relay_models::drawn_image()))
                .with_delay(1500);
        });
        QVariantMap stored = relay.stored();
        // A ratio must be set, or Create would stop at a message box and send nothing.
        stored.insert("gen_aspect_ratio", QPoint(1, 1));
        auto window = window_on(folder, stored);
        relay.sign_in(*window);
        bl::test::type_prompt(*window, "a red fox");
        scripted_boxes boxes;
        window->header().create_button()->click();
        // Both conditions are needed: no job may be running and the window must be unlocked before
        // the result is looked for on disk.
        QTRY_VERIFY_WITH_TIMEOUT(window->generation().running_jobs() == 0 && !window->generation().locked(), 20000);

        QVERIFY(boxes.boxes.isEmpty());
        const QStringList results = QDir(folder).entryList(QDir::Files);
        // Exactly one file means that the folder was made again for the result and that before.png
        // did not come back with it.
        QCOMPARE(results.size(), 1);
        const QString result = QDir(folder).absoluteFilePath(results.first());
        QTRY_COMPARE(window->image_view().shown_file(), result);
        QTRY_VERIFY(tile_of(*window, result));
        QVERIFY(!tile_of(*window, QDir(folder).filePath("before.png")));
        // The folder made again must be watched once, neither dropped nor listed twice.
        QCOMPARE(window->folder().watched_folders().size(), 1);
        QCOMPARE(QFileInfo(window->folder().watched_folders().first()), QFileInfo(folder));

        // A file from outside shows that scanning goes on in the new folder, beyond the program's
        // own result.
        const QString copied = bl::test::write_png(QDir(folder).filePath("copied in.png"), {40, 30}, Qt::green);
        QTRY_VERIFY_WITH_TIMEOUT(tile_of(*window, copied), 10000);
        QTRY_COMPARE(window->image_view().shown_file(), QFileInfo(copied).absoluteFilePath());
    }

    // A file written into the folder in steps is opened, and its tile read, once it is complete.
    void growing_file_is_taken_once_complete()
    {
        QTemporaryDir dir;
        bl::test::write_png(dir.filePath("before.png"), {30, 20}, Qt::red);
        auto window = window_on(dir.path());
        QSignalSpy scans(&window->folder().newcomer_timer(), &QTimer::timeout);
        // Clearing first drops scans already counted, so wait returns true only for a scan that
        // comes after the call.
        const auto next_scan = [&] {
            scans.clear();
            return scans.wait(10000);
        };
        const QByteArray bytes = noise_png({300, 200});
        const QString path = QFileInfo(dir.filePath("growing.png")).absoluteFilePath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first scan passes while the file exists but has no bytes yet.
        QVERIFY(next_scan());
        // Every scan finds it larger than the one before.
        const qsizetype step = bytes.size() / 6 + 1;
        qsizetype written = 0;
        // Leaves a last piece that is never empty. With 600 bytes the step is 101: five writes
        // reach 505, and the remaining 95 are written after the loop.
        while (bytes.size() - written > step) {
            QCOMPARE(file.write(bytes.mid(written, step)), step);
            written += step;
            // Without the flush the bytes could stay in QFile's buffer and the scan would see no
            // growth.
            QVERIFY(file.flush());
            QVERIFY(next_scan());
            QVERIFY(window->image_view().shown_file() != path);
            // A tile may or may not exist at this stage; if it does, it must hold neither a
            // partial picture nor a failure mark.
            if (const widget_thumbnail* tile = tile_of(*window, path))
                QVERIFY(!tile->load_failed && tile->image.isNull());
        }
        file.write(bytes.mid(written));
        file.close();
        QCOMPARE(QFileInfo(path).size(), bytes.size());

        QTRY_COMPARE_WITH_TIMEOUT(window->image_view().shown_file(), path, 10000);
        QCOMPARE(window->image_view().image().width(), 300);
        QVERIFY(!window->image_view().load_notice()->isVisible());
        // The tile is looked up afresh on each poll, as it may not be there at first and its
        // thumbnail arrives later.
        QTRY_VERIFY(tile_of(*window, path) && !tile_of(*window, path)->image.isNull());
        QCOMPARE(tile_of(*window, path)->full_size, QSize(300, 200));
        QVERIFY(!tile_of(*window, path)->load_failed);
        QTRY_VERIFY(!window->folder().bar_icon()->is_busy());
    }

    // Another program replaces files' content under their names: their tiles follow, and the view
    // follows the file it shows.
    void replaced_files_are_read_again_data()
    {
        // Copying over rewrites the existing file in place, while moving over puts a different
        // file under the old name.
        QTest::addColumn<bool>("moved_over");
        QTest::newRow("copied over") << false;
        QTest::newRow("moved over") << true;
    }
    void replaced_files_are_read_again()
    {
        QFETCH(bool, moved_over);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString shown = QFileInfo(bl::test::write_png(dir.filePath("a.png"), {30, 20}, Qt::red)).absoluteFilePath();
        const QString other = QFileInfo(bl::test::write_png(dir.filePath("b.png"), {30, 20}, Qt::green)).absoluteFilePath();
        auto window = window_on(dir.path());
        QVERIFY(bl::test::open_from_bar(*window, shown));
        QCOMPARE(tile_of(*window, shown)->full_size, QSize(30, 20));

        // The rename swaps the new file in as one step, so no scan can see it half written. It
        // works only within one file system, so both temporary folders must lie on the same one.
        const auto replace = [&](const QString& path, QSize size) {
            const QByteArray replacement = png_bytes(size, Qt::blue);
            if (!moved_over)
                return write_file(path, replacement);
            const QString staged = elsewhere.filePath("new.png");
            write_file(staged, replacement);
            QCOMPARE(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
        };
        // The new sizes differ from the old 30 by 20 and from each other, so full_size alone tells
        // whether each tile was read again.
        replace(shown, {50, 40});
        replace(other, {60, 30});
        QTRY_COMPARE_WITH_TIMEOUT(tile_of(*window, shown)->full_size, QSize(50, 40), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tile_of(*window, other)->full_size, QSize(60, 30), 10000);
        QTRY_COMPARE(window->image_view().image().width(), 50);
        QCOMPARE(window->image_view().shown_file(), shown);
        // The view must carry the modification time of the new file, not the one it loaded first.
        QCOMPARE(window->image_view().image_time(), QFileInfo(shown).lastModified());
    }

    // A star given to the shown picture changes its file, not its picture: the view stays as it is.
    void rating_the_shown_file_keeps_the_view()
    {
        QTemporaryDir dir;
        const QString path = QFileInfo(bl::test::write_png(dir.filePath("a.png"), {30, 20}, Qt::red)).absoluteFilePath();
        auto window = window_on(dir.path());
        QVERIFY(bl::test::open_from_bar(*window, path));
        const QDateTime loaded = window->image_view().image_time();
        const qint64 size = QFileInfo(path).size();
        widget_thumbnail* tile = tile_of(*window, path);
        // The star index counts from zero, so rectangle 2 is the third star and the rating becomes
        // 3.
        QTest::mouseClick(tile->star_buttons(), Qt::LeftButton, {}, tile->star_rating_rect(2).center());
        QTRY_COMPARE(tile->star_rating, 3);
        // Proves that the rating reached the file; otherwise an unchanged view would show nothing.
        QVERIFY(QFileInfo(path).size() != size);
        QSignalSpy scans(&window->folder().newcomer_timer(), &QTimer::timeout);
        // Three scans give the window time to notice the changed file before its view is checked.
        for (int i = 0; i < 3; ++i) {
            scans.clear();
            QVERIFY(scans.wait(10000));
        }
        QCOMPARE(window->image_view().image_time(), loaded);
    }

    // A name that is not valid UTF-8 cannot be listed: the log says which file and why.
    void undecodable_name_is_logged()
    {
        QTemporaryDir dir;
        bl::test::write_png(dir.filePath("plain.png"), {30, 20}, Qt::red);
        const QByteArray png = png_bytes({20, 20}, Qt::blue);
        // The name is built as bytes because 0xE9 followed by a dot is an é in Latin-1 but no
        // valid UTF-8 sequence. A QString could not carry it to the file system unchanged, hence
        // the plain POSIX calls below.
        const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xe9.png";
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, png.constData(), size_t(png.size())), ssize_t(png.size()));
        ::close(fd);

        // The log must be listening before the window is built, since the first listing may
        // already report the file.
        bl::test::message_log log;
        auto window = window_on(dir.path());
        const QString expected = QStringLiteral("Not listed: \"caf\\xE9.png\" in %1 has a name that is not valid UTF-8")
                                     .arg(QFileInfo(dir.path()).absoluteFilePath());
        QTRY_VERIFY(log.contains(expected));
        QCOMPARE(window->folder().local_row_tiles().size(), 1);
    }
};

BL_TEST_MAIN(test_window_folder_changes)
#include "test_window_folder_changes.moc"
