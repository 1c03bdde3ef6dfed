/*
 * Exercises loading images in the background, both through the front object that emits signals and
 * through the loader beneath it. Requests are queued with a path and a box, and the results come
 * back as signals carrying the image, its path and a size, so the tests run the event loop until
 * the expected number has arrived. They cover scaling, orientation, bit depth, loading in groups,
 * failures, cancelling, caching and shutdown. Source images are generated as needed into one
 * temporary folder shared by all tests.
 */
#include "bl_test_main.h"

#include "image_test_files.h"
#include "loader_test_gate.h"
#include "loader_test_results.h"

#include "bridges/exiftool.h"
#include "vel/image/background_image_loader.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/core/global_storage.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

using image_fi = vel::image_unified<vel::image_freeimage>;

// The folder lives as long as the test object, so files of one test are visible to the next. A new
// test should pick its own file names, above all for files that must not exist.
class test_background_image_loader : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString make_png(const QString& name, int w, int h, QRgb colour = qRgb(200, 30, 90))
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // Quadrants R G / B W; the quarter turn of Orientation 6 shows B R / W G.
    QString turned_jpeg(const QString& name)
    {
        // Stored as 64x32 and shown upright as 32x64. An empty string reports that saving or
        // tagging failed.
        const QString path = dir.filePath(name);
        if (!image_test_files::quadrants(64, 32).save(path, "JPEG", 95))
            return {};
        bool ok = false;
        // With -n ExifTool takes 6 as the raw tag value instead of looking for a description, and
        // -overwrite_original avoids a backup copy in the folder.
        image_test_files::exiftool({"-overwrite_original", "-n", "-Orientation=6", path}, &ok);
        return ok ? path : QString();
    }

    QString png_16_bit(const QString& name)
    {
        const QString path = dir.filePath(name);
        // Four channels of 16 bits make the 8 bytes a pixel that delivers_upright_at_its_depth
        // expects.
        const QImage deep = image_test_files::quadrants(48, 24).convertToFormat(QImage::Format_RGBA64);
        return deep.save(path, "PNG") ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Set up once before the first load and shut down after the last test, since the tests
        // below compare tags and orientation.
        vel::exiftool::install_metadata_bridge();
    }
    void cleanupTestCase() { vel::exiftool::shutdown(false); }

    void fits_the_box_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("expected");
        // The smaller ratio decides: 100/400 = 0.25 against 100/200 = 0.5, so 400x200 becomes
        // 100x50.
        QTest::newRow("wide") << QSize(400, 200) << QSize(100, 100) << QSize(100, 50);
        QTest::newRow("tall") << QSize(100, 400) << QSize(100, 100) << QSize(25, 100);
        QTest::newRow("small is enlarged") << QSize(50, 50) << QSize(100, 100) << QSize(100, 100);
        // One side of 0 is enough to switch scaling off, even though the other is 100.
        QTest::newRow("no box keeps the size") << QSize(30, 20) << QSize(0, 100) << QSize(30, 20);
        // The factor 0.1 would bring the height of 3 down to 0.3, so it is held at 1 to keep the
        // image from vanishing.
        QTest::newRow("a sliver keeps a side of 1") << QSize(1000, 3) << QSize(100, 100) << QSize(100, 1);
    }
    void fits_the_box()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, box);
        QFETCH(QSize, expected);
        vel::background_image_loader_freeimage front(0);
        QSignalSpy loaded(&front, &vel::background_image_loader_freeimage::signal_image_loaded);
        QSignalSpy sized(&front, &vel::background_image_loader_freeimage::signal_image_loaded_with_size);
        const QString path = make_png(QString("fit_%1x%2.png").arg(source.width()).arg(source.height()), source.width(),
                                      source.height());
        front.queue_image_load(path, box.width(), box.height());
        QVERIFY(sized.wait(20000));
        // One request must give exactly one of each signal.
        QCOMPARE(loaded.size(), 1);
        const auto image = sized.at(0).at(0).value<image_fi>();
        QCOMPARE(QSize(image.width(), image.height()), expected);
        QCOMPARE(sized.at(0).at(1).toString(), path);
        // The third argument is the size before scaling, not that of the delivered image.
        QCOMPARE(sized.at(0).at(2).toSize(), source);
    }

    // The size right after loading is the upright one; only a box brings the
    // working depth (here 8 bytes a pixel) to 32 bits.
    void delivers_upright_at_its_depth_data()
    {
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<int>("bytes_per_pixel");
        QTest::addColumn<QString>("letters");
        // The box is applied to the upright 32x64: 16/64 = 0.25 gives 8x16. Letters in the order
        // BRWG show that the pixels were really turned and not just the size swapped.
        QTest::newRow("turned JPEG in a box") << true << QSize(16, 16) << QSize(32, 64) << QSize(8, 16) << 4 << "BRWG";
        QTest::newRow("turned JPEG, no box") << true << QSize(0, 0) << QSize(32, 64) << QSize(32, 64) << 4 << "BRWG";
        // A negative side also means no box, so the 8 bytes a pixel stay. The empty letters skip
        // the quadrant check.
        QTest::newRow("16-bit PNG, no box") << false << QSize(-1, 50) << QSize(48, 24) << QSize(48, 24) << 8 << "";
        QTest::newRow("16-bit PNG in a box") << false << QSize(12, 12) << QSize(48, 24) << QSize(12, 6) << 4 << "RGBW";
    }
    void delivers_upright_at_its_depth()
    {
        QFETCH(bool, turned);
        QFETCH(QSize, box);
        QFETCH(QSize, original);
        QFETCH(QSize, expected);
        QFETCH(int, bytes_per_pixel);
        QFETCH(QString, letters);
        const QString path = turned ? turned_jpeg("turned.jpg") : png_16_bit("deep.png");
        QVERIFY(!path.isEmpty());
        vel::background_image_loader_freeimage front(0);
        QSignalSpy sized(&front, &vel::background_image_loader_freeimage::signal_image_loaded_with_size);
        front.queue_image_load(path, box.width(), box.height());
        QVERIFY(sized.wait(20000));
        const auto image = sized.at(0).at(0).value<image_fi>();
        QCOMPARE(sized.at(0).at(2).toSize(), original);
        QCOMPARE(QSize(image.width(), image.height()), expected);
        QCOMPARE(image.bytes_per_pixel(), bytes_per_pixel);
        if (!letters.isEmpty())
            QCOMPARE(image_test_files::quadrant_letters(image.to_crossbreed()), letters);
    }

    // Requests queued while the loader is busy are loaded together (one tag
    // read, decodes side by side); each result is the one a load on its own gives.
    void loads_taken_together_match_loads_one_by_one_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("eight threads") << 8;
    }
    void loads_taken_together_match_loads_one_by_one()
    {
        QFETCH(int, threads);
        const QString turned = turned_jpeg("together_turned.jpg");
        const QString shrunk = dir.filePath("together_shrunk.jpg");
        QVERIFY(image_test_files::quadrants(640, 320).save(shrunk, "JPEG", 90));
        const QString rated = make_png("together_rated.png", 60, 90);
        bool ok = false;
        image_test_files::exiftool({"-overwrite_original", "-Rating=4", turned, rated}, &ok);
        QVERIFY(ok);
        // Duplicates and a missing file are mixed in on purpose: turned is at 0 and 5, shrunk at 1
        // and 4, the missing one at 2 and rated at 3. A result assigned to the wrong request would
        // show up in the comparison by index.
        const QStringList paths{turned, shrunk, dir.filePath("together_missing.jpg"), rated, shrunk, turned};
        // Set before load() creates its loaders, so that both runs work with the thread count of
        // this row.
        vel::global_storage<std::string, int>::insert("custom_core_count", threads);

        using delivery = std::pair<QString, image_fi>;
        // Runs the same six requests on a fresh loader. Alone, each request waits for its result
        // before the next is queued; together, the loader thread is held until all six are
        // waiting. A run that times out returns what it has, and the size checks below then fail.
        const auto load = [&](bool together) {
            vel::background_image_loader loader(vel::background_image_loader::mode_freeimage, 0);
            QList<delivery> got;
            // Lives on the test thread, so the queued connection appends to the list there, while
            // the event loop runs. Being declared after the list, it is destroyed first, and no
            // late delivery can reach a list that is gone.
            QObject receiver;
            connect(&loader, &vel::background_image_loader::signal_image_loaded_freeimage, &receiver,
                    [&got](const image_fi& image, const QString& path, QSize) { got.append({path, image}); },
                    Qt::QueuedConnection);
            std::unique_ptr<bl::test::thread_hold> hold;
            if (together) {
                hold = std::make_unique<bl::test::thread_hold>(&loader);
                // Queuing before the thread is really held would let it take the first request by
                // itself, and the group would never form.
                if (!hold->wait_until_held(20000))
                    return got;
            }
            for (int i = 0; i < paths.size(); ++i) {
                loader.queue_image_load(paths[i], 40, 40);
                if (!together && !QTest::qWaitFor([&] { return got.size() == i + 1; }, 20000))
                    return got;
            }
            if (hold)
                hold->release();
            if (!QTest::qWaitFor([&] { return got.size() == paths.size(); }, 20000))
                qWarning("Only %d of %d loads came", int(got.size()), int(paths.size()));
            return got;
        };
        const QList<delivery> alone = load(false);
        const QList<delivery> together = load(true);
        // Erased before the first comparison, because a failing QCOMPARE returns at once and would
        // leave the setting to later tests.
        vel::global_storage<std::string, int>::erase("custom_core_count");
        QCOMPARE(alone.size(), paths.size());
        QCOMPARE(together.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            // Results must come in the order of the requests, also when eight threads decode side
            // by side.
            QCOMPARE(together[i].first, paths[i]);
            QCOMPARE(together[i].second.exif_tags, alone[i].second.exif_tags);
            QCOMPARE(together[i].second.to_crossbreed(), alone[i].second.to_crossbreed());
        }
        // Both runs could agree and still be wrong, for example by both lacking the tags, so a few
        // results are checked against known values as well.
        QCOMPARE(together[0].second.exif_tags.value("Rating"), QString("4"));
        QCOMPARE(together[3].second.exif_tags.value("Rating"), QString("4"));
        QCOMPARE(image_test_files::quadrant_letters(together[0].second.to_crossbreed()), QString("BRWG"));
        // A file that cannot be loaded still takes its place in the sequence, with an empty image.
        QVERIFY(!together[2].second);
    }

    void failed_load_is_signalled_without_scaling()
    {
        vel::background_image_loader_freeimage front(10);
        QSignalSpy sized(&front, &vel::background_image_loader_freeimage::signal_image_loaded_with_size);
        const QString missing = dir.filePath("missing.png");
        front.queue_image_load(missing, 100, 100);
        QVERIFY(sized.wait(20000));
        QVERIFY(!sized.at(0).at(0).value<image_fi>());
        // The box of 100x100 must not turn a failed load into a size; it stays 0x0.
        QCOMPARE(sized.at(0).at(2).toSize(), QSize(0, 0));
        QDateTime time;
        QVERIFY(!front.load_buffered_image(missing, time));
    }

    void cancel_drops_everything_queued_before_it()
    {
        vel::background_image_loader_freeimage front(0);
        QSignalSpy loaded(&front, &vel::background_image_loader_freeimage::signal_image_loaded);
        // Made large so that the work is likely still waiting or under way when the cancel comes.
        const QString big = make_png("big.png", 1500, 1000);
        front.queue_images_load({big, big, big}, 150, 100);
        front.cancel_pending();
        const QString after = make_png("after.png", 20, 10);
        front.queue_image_load(after, 150, 100);
        // Requested twice to show that requests after the cancel are all answered and that equal
        // ones are not merged.
        front.queue_image_load(after, 150, 100);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        // Gives a cancelled image time to turn up by mistake; the count is then checked again.
        QTest::qWait(200);
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.at(0).at(1).toString(), after);
        QCOMPARE(loaded.at(1).at(1).toString(), after);
    }

    void cache_keeps_eleven_and_notices_changes()
    {
        vel::background_image_loader loader(vel::background_image_loader::mode_freeimage, 10);
        bl::test::loader_results loaded(loader);
        std::vector<QString> paths;
        // Each file gets its own width, 8 for the first up to 8 + 11 = 19 for the last, so a cache
        // hit can be recognised by its width.
        for (int i = 0; i < 12; ++i)
            paths.push_back(make_png(QString("cache_%1.png").arg(i), 8 + i, 8));
        loader.queue_images_load(paths, 0, 0);
        QVERIFY(loaded.wait_for(12, 30000));
        // Of twelve images loaded in order, eleven remain with a constructor argument of 10. The
        // lookups below show that the first one was dropped and the last one kept.
        QCOMPARE(loader.cached_count(), 11);

        QDateTime time;
        QVERIFY(!loader.load_buffered_freeimage(paths.front(), time));
        QVERIFY(time.isNull());
        const image_fi hit = loader.load_buffered_freeimage(paths.back(), time);
        QCOMPARE(hit.width(), 19);
        // A hit also reports the modification time of the file, which is the base for the change
        // made next.
        QCOMPARE(time, QFileInfo(paths.back()).fileTime(QFileDevice::FileModificationTime));

        QFile file(paths.back());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The pixels stay the same; moving the time by five seconds is enough for the cached image
        // to be refused.
        QVERIFY(file.setFileTime(time.addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        // A recognisable value shows that a miss leaves the time argument alone instead of
        // resetting it.
        QDateTime untouched = QDateTime::fromSecsSinceEpoch(42);
        QVERIFY(!loader.load_buffered_freeimage(paths.back(), untouched));
        QCOMPARE(untouched, QDateTime::fromSecsSinceEpoch(42));
    }

    void shutdown_refuses_later_requests()
    {
        vel::background_image_loader loader(vel::background_image_loader::mode_freeimage, 0);
        bl::test::loader_results loaded(loader);
        QVERIFY(loader.shutdown(-1));
        loader.queue_image_load(make_png("late.png", 4, 4), 10, 10);
        // Nothing can be waited for here, so the test allows 100 ms in which a wrong delivery
        // could arrive. Not even an empty image may be signalled after shutdown.
        QTest::qWait(100);
        QVERIFY(loaded.list.isEmpty());
    }

    void same_path_twice_is_loaded_twice_in_crossbreed_mode()
    {
        vel::background_image_loader loader(vel::background_image_loader::mode_crossbreed, 0);
        bl::test::loader_results loaded(loader);
        const QString path = make_png("twice.png", 40, 20);
        // Path and box are identical, yet each request has to produce its own result.
        loader.queue_image_load(path, 10, 10);
        loader.queue_image_load(path, 10, 10);
        QVERIFY(loaded.wait_for(2, 20000));
        QCOMPARE(loaded.paths(), (QStringList{path, path}));
        // The second result is scaled like any other: 10/40 = 0.25 turns 40x20 into 10x5.
        QCOMPARE(loaded.list.at(1).size, QSize(10, 5));
    }
};

BL_TEST_GUILESS_MAIN(test_background_image_loader)
#include "test_background_image_loader.moc"
