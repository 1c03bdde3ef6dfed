/*
 * Checks the Nexo thumbnail cache through the files it keeps under cache_root(). Entries are
 * addressed by two strings, stored as PNG files and read back with load(), and the tests also look
 * at the folder itself to see what a store, a removal, a damaged entry or an expiry leaves behind.
 * The cache functions are static, so the folder on disk is the state the tests share.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "test_files.h"
#include "thumbnail_cache_checks.h"

#include "dam/nexo_thumbnail_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace bl::test;

// The DAM's thumbnail cache on disk; the file layer it shares with the
// visualizer's cache (the expiry boundaries, writes without syncs) is tested with that one.
class test_nexo_thumbnail_cache : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so the next one starts
    // without a cache folder. fileNames() relies on that when it checks that the root does not
    // exist.
    void cleanup()
    {
        QDir(cache_root()).removeRecursively();
    }

    void fileNames()
    {
        const QString nexo = nexo_thumbnail_cache::filePath("ab", "c");
        // The 0x1F separator keeps the two key parts apart in the hash. Without it "ab" + "c" and
        // "a" + "bc" would both hash "abc" and share one file.
        QCOMPARE(nexo, cache_root() + "/nexo_thumbnails/" + sha1_hex(QString("ab") + QChar(0x1F) + "c") + ".png");
        QVERIFY(nexo != nexo_thumbnail_cache::filePath("a", "bc"));
        QVERIFY(nexo_thumbnail_cache::filePath("", "c").isEmpty());
        QVERIFY(nexo_thumbnail_cache::filePath("a", "").isEmpty());

        // An empty key part gives no path, so this store must write nothing, not even create the
        // folder.
        nexo_thumbnail_cache::store("a", "", small_picture(Qt::red));
        QVERIFY(!QDir(cache_root()).exists());
    }

    // A reader that opened the entry before a store still reads the whole old
    // picture: the new one arrives by rename, never written into the open file.
    void roundTripAndRemove()
    {
        nexo_thumbnail_cache::store("a", "b", small_picture(Qt::red));
        QCOMPARE(nexo_thumbnail_cache::load("a", "b").pixelColor(0, 0), QColor(Qt::red));
        QFile reader(nexo_thumbnail_cache::filePath("a", "b"));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        nexo_thumbnail_cache::store("a", "b", small_picture(Qt::blue));
        QCOMPARE(QImage::fromData(reader.readAll(), "PNG").pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(nexo_thumbnail_cache::load("a", "b").pixelColor(0, 0), QColor(Qt::blue));
        // Hidden files are counted too, so a temporary left by either store would make this 2.
        QCOMPARE(QDir(cache_root() + "/nexo_thumbnails").entryList(QDir::Files | QDir::Hidden).size(), 1);
        nexo_thumbnail_cache::remove("a", "b");
        // Removing an entry that is already gone must do no harm.
        nexo_thumbnail_cache::remove("a", "b");
        QVERIFY(nexo_thumbnail_cache::load("a", "b").isNull());
    }

    // The DAM's cache logs under the DAM's category, not the visualizer's.
    void damagedEntryIsDropped()
    {
        nexo_thumbnail_cache::store("a", "b", small_picture(Qt::red));
        const QString path = nexo_thumbnail_cache::filePath("a", "b");
        QVERIFY(damage_entry(path));
        QStringList logged;
        {
            message_log log;
            QVERIFY(nexo_thumbnail_cache::load("a", "b").isNull());
            logged = log.messages_with_categories();
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY2(logged.contains("nexo.thumbnail_cache: Failed to decode cached Nexo thumbnail, dropping \"" + path
                                 + "\""),
                 qPrintable(logged.join('\n')));
    }

    void expiry_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("kept");
        QTest::newRow("fresh") << qint64(60) << true;
        // A day is 86400 seconds, so this entry is one second past it.
        QTest::newRow("over a day old") << qint64(86401) << false;
    }
    void expiry()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, kept);
        // Both ways of expiring must agree: load() on the entry it is asked for, and the sweep.
        // The entry is stored again in each pass because the first may have deleted it.
        for (bool byCleanup : {false, true}) {
            nexo_thumbnail_cache::store("k", "1", small_picture(Qt::green));
            const QString nexo = nexo_thumbnail_cache::filePath("k", "1");
            QVERIFY(make_older(nexo, ageSeconds));
            if (byCleanup)
                nexo_thumbnail_cache::cleanupExpired();
            else
                QCOMPARE(!nexo_thumbnail_cache::load("k", "1").isNull(), kept);
            QCOMPARE(QFile::exists(nexo), kept);
        }
    }

    // A crash between writing and renaming leaves the writer's hidden temporary behind.
    void cleanupTakesLeftTemporaries()
    {
        const QString folder = cache_root() + "/nexo_thumbnails";
        QVERIFY(QDir().mkpath(folder));
        const QString left = folder + "/." + sha1_hex("left") + "-Ab3dEf7h.png";
        const QString writing = folder + "/." + sha1_hex("writing") + "-Zz9yXw8v.png";
        for (const QString& path : {left, writing}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Only this one is aged, to 25 hours. The other is fresh, as a write still under way would
        // be, and the sweep must spare it.
        QVERIFY(make_older(left, 90000));
        nexo_thumbnail_cache::cleanupExpired();
        QVERIFY(!QFile::exists(left));
        QVERIFY(QFile::exists(writing));
    }
};

BL_TEST_MAIN(test_nexo_thumbnail_cache)
#include "test_nexo_thumbnail_cache.moc"
