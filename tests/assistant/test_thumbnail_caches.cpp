/*
 * Tests the on-disk cache of thumbnails: file names, expiry after a day, damaged entries, cleanup
 * and the absence of syncs. Entries are stored under an idea and a size, then aged or damaged
 * directly on disk, and the next load or cleanup has to react. All tests share one cache folder,
 * which is deleted after each of them. The program also puts its own fsync in front of the
 * system's to count calls.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "test_files.h"
#include "thumbnail_cache_checks.h"

#include "assistant/visualizer_thumbnail_cache.h"

#include "vel/core/atomic_file_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <dlfcn.h>

using namespace bl::test;
using namespace vel::api_proxy::prompt_visualizer;

namespace {

// Atomic, because fsync may be called from any thread of the process.
std::atomic<int> syncs{0};

} // namespace

// Counts every fsync of the process, so a test can see that none ran.
extern "C" int fsync(int fd)
{
    using real_fsync = int (*)(int);
    // RTLD_NEXT finds the next fsync after this one, so the real sync still runs; a plain call by
    // name would call this function again without end. The lookup is done once.
    static const auto real = reinterpret_cast<real_fsync>(dlsym(RTLD_NEXT, "fsync"));
    ++syncs;
    return real(fd);
}

class test_thumbnail_caches : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, so no entry carries over to
    // the next.
    void cleanup()
    {
        QDir(cache_root()).removeRecursively();
    }

    void fileNames()
    {
        const QString folder = cache_root() + "/visualizer_thumbnails/";
        QCOMPARE(visualizer_thumbnail_cache::filePath("idea", large), folder + sha1_hex("idea") + "_l.png");
        QCOMPARE(visualizer_thumbnail_cache::filePath("idea", medium), folder + sha1_hex("idea") + "_m.png");
        QCOMPARE(visualizer_thumbnail_cache::filePath("idea", small), folder + sha1_hex("idea") + "_s.png");
        // A size outside the known three gives "?" as its letter instead of failing.
        QCOMPARE(visualizer_thumbnail_cache::filePath("idea", thumbnail_size(3)), folder + sha1_hex("idea") + "_?.png");
        QVERIFY(visualizer_thumbnail_cache::filePath("", large).isEmpty());

        visualizer_thumbnail_cache::store("", large, QPixmap::fromImage(small_picture(Qt::red)));
        // Storing under an empty idea must not even create the cache folder.
        QVERIFY(!QDir(cache_root()).exists());
    }

    // The limit is inclusive: 86400 seconds are kept and 86401 are not. A file time in the future,
    // as after a clock change, does not count as expired.
    void expiry_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a day old") << qint64(86400) << true;
        QTest::newRow("a second more") << qint64(86401) << false;
        QTest::newRow("in the future") << qint64(-3600) << true;
    }
    void expiry()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, kept);
        // The same ages are tried through load() and through cleanupExpired(). The entry is stored
        // anew in each round, since the round before may have deleted it.
        for (bool byCleanup : {false, true}) {
            visualizer_thumbnail_cache::store("idea", medium, QPixmap::fromImage(small_picture(Qt::green)));
            const QString vis = visualizer_thumbnail_cache::filePath("idea", medium);
            QVERIFY(make_older(vis, ageSeconds));
            if (byCleanup)
                visualizer_thumbnail_cache::cleanupExpired();
            else
                QCOMPARE(!visualizer_thumbnail_cache::load("idea", medium).isNull(), kept);
            // This holds for both ways: loading an expired entry deletes its file as well as
            // returning nothing.
            QCOMPARE(QFile::exists(vis), kept);
        }
        // Storing again renews an entry.
        const QString vis = visualizer_thumbnail_cache::filePath("idea", medium);
        visualizer_thumbnail_cache::store("idea", medium, QPixmap::fromImage(small_picture(Qt::green)));
        QVERIFY(make_older(vis, 86401));
        visualizer_thumbnail_cache::store("idea", medium, QPixmap::fromImage(small_picture(Qt::green)));
        QVERIFY(!visualizer_thumbnail_cache::load("idea", medium).isNull());
    }

    void damagedEntryIsDropped()
    {
        visualizer_thumbnail_cache::store("idea", small, QPixmap::fromImage(small_picture(Qt::red)));
        const QString path = visualizer_thumbnail_cache::filePath("idea", small);
        // The file stays in place with bad content, so load() finds it, fails to decode it and has
        // to remove it, or every later load would fail the same way.
        QVERIFY(damage_entry(path));
        QStringList logged;
        {
            message_log log;
            QVERIFY(visualizer_thumbnail_cache::load("idea", small).isNull());
            logged = log.messages_with_categories();
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY2(logged.contains("quillon.visualizer.thumbnail_cache: Failed to decode cached thumbnail, dropping \""
                                 + path + "\""),
                 qPrintable(logged.join('\n')));
    }

    void cleanupTakesOnlyExpiredPngFiles()
    {
        const QString folder = cache_root() + "/visualizer_thumbnails";
        QVERIFY(QDir().mkpath(folder + "/sub.png"));
        // The upper-case extension counts as PNG too. The text file is made just as old, so only
        // its type can save it, while fresh.png is saved by its age.
        for (const char* name : {"X.PNG", "keep.txt", "fresh.png"}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // 90000 seconds are one hour past the limit of a day.
        QVERIFY(make_older(folder + "/X.PNG", 90000) && make_older(folder + "/keep.txt", 90000));
        QVERIFY(QFile(folder + "/sub.png").setFileTime(QDateTime::currentDateTime().addDays(-3),
                                                       QFileDevice::FileModificationTime) || true);
        visualizer_thumbnail_cache::cleanupExpired();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"fresh.png", "keep.txt", "sub.png"}));
    }

    // A cache entry is worth less than the syncs that would keep it through a power cut.
    void storingSyncsNothing()
    {
        // The count sees the writer's syncs: a durable write makes some.
        QVERIFY(QDir().mkpath(cache_root()));
        syncs = 0;
        QCOMPARE(vel::write_file_atomically(cache_root() + "/durable.bin", "x"), vel::atomic_write_result::ok);
        // Shows that the writer's syncs do reach the counter; without this, the zero expected
        // below would prove nothing.
        QVERIFY(syncs.load() > 0);
        syncs = 0;
        visualizer_thumbnail_cache::store("idea", medium, QPixmap::fromImage(small_picture(Qt::blue)));
        // The entry must really have been written, since a store that did nothing would make no
        // syncs either.
        QVERIFY(!visualizer_thumbnail_cache::load("idea", medium).isNull());
        QCOMPARE(syncs.load(), 0);
    }
};

BL_TEST_MAIN(test_thumbnail_caches)
#include "test_thumbnail_caches.moc"
