#include "bl_test_main.h"

#include "dam/nexo_thumbnail_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

// The DAM's thumbnail cache on disk; the file layer it shares with the
// visualizer's cache (expiry rules, writes without syncs) is tested with that one.
namespace {

QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString sha1(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
}

QImage picture(QColor colour)
{
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

bool age(const QString& path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

} // namespace

class test_nexo_thumbnail_cache : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        QDir(cacheRoot()).removeRecursively();
    }

    void fileNames()
    {
        const QString nexo = nexo_thumbnail_cache::filePath("ab", "c");
        QCOMPARE(nexo, cacheRoot() + "/nexo_thumbnails/" + sha1(QString("ab") + QChar(0x1F) + "c") + ".png");
        QVERIFY(nexo != nexo_thumbnail_cache::filePath("a", "bc"));
        QVERIFY(nexo_thumbnail_cache::filePath("", "c").isEmpty());
        QVERIFY(nexo_thumbnail_cache::filePath("a", "").isEmpty());

        nexo_thumbnail_cache::store("a", "", picture(Qt::red));
        QVERIFY(!QDir(cacheRoot()).exists());
    }

    // A reader that opened the entry before a store still reads the whole old
    // picture: the new one arrives by rename, never written into the open file.
    void roundTripAndRemove()
    {
        nexo_thumbnail_cache::store("a", "b", picture(Qt::red));
        QCOMPARE(nexo_thumbnail_cache::load("a", "b").pixelColor(0, 0), QColor(Qt::red));
        QFile reader(nexo_thumbnail_cache::filePath("a", "b"));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        nexo_thumbnail_cache::store("a", "b", picture(Qt::blue));
        QCOMPARE(QImage::fromData(reader.readAll(), "PNG").pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(nexo_thumbnail_cache::load("a", "b").pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(QDir(cacheRoot() + "/nexo_thumbnails").entryList(QDir::Files | QDir::Hidden).size(), 1);
        nexo_thumbnail_cache::remove("a", "b");
        nexo_thumbnail_cache::remove("a", "b");
        QVERIFY(nexo_thumbnail_cache::load("a", "b").isNull());
    }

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
        for (bool byCleanup : {false, true}) {
            nexo_thumbnail_cache::store("k", "1", picture(Qt::green));
            const QString nexo = nexo_thumbnail_cache::filePath("k", "1");
            QVERIFY(age(nexo, ageSeconds));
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
        const QString folder = cacheRoot() + "/nexo_thumbnails";
        QVERIFY(QDir().mkpath(folder));
        const QString left = folder + "/." + sha1("left") + "-Ab3dEf7h.png";
        const QString writing = folder + "/." + sha1("writing") + "-Zz9yXw8v.png";
        for (const QString& path : {left, writing}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(age(left, 90000));
        nexo_thumbnail_cache::cleanupExpired();
        QVERIFY(!QFile::exists(left));
        QVERIFY(QFile::exists(writing));
    }
};

BL_TEST_MAIN(test_nexo_thumbnail_cache)
#include "test_nexo_thumbnail_cache.moc"
