/*
 * Feeds one table of awkward names through three ways of making a file path: prompt files of a
 * collection, generated images and temporary images. Each test slot has a data function that
 * forwards to the shared table, and each result goes through one helper that checks folder, length
 * and characters. A further test covers a symbolic link that already occupies the wanted name.
 */
#include "bl_test_main.h"

#include "prompts/GeneratedImageNames.h"
#include "prompts/SnippetCollection.h"
#include "prompts/TempImageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace vel;

// Names from outside become one file name each, in the folder they were
// meant for, whichever way they are turned into a file.
class test_outside_names : public QObject
{
    Q_OBJECT

    static void verifyOneComponentIn(const QString& folder, const QString& path)
    {
        // A failed check leaves this helper alone: the calling slot is marked as failed but runs
        // on.
        QVERIFY2(!path.isEmpty(), "no path");
        const QFileInfo info(path);
        // A name such as "a/b" that got through unchanged would put the file in a subfolder, and
        // "../../x" above the folder; both make this comparison fail.
        QCOMPARE(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(QDir(folder).absolutePath()));
        // Counted in UTF-8 bytes, as file systems commonly do, not in characters.
        QVERIFY2(info.fileName().toUtf8().size() <= 255, qPrintable(info.fileName()));
        QVERIFY(info.fileName() != "." && info.fileName() != "..");
        // A backslash is an ordinary character in a Unix file name but separates folders on
        // Windows. Other_Control also covers the control characters above ASCII, such as 0x9b.
        for (const QChar c : info.fileName())
            QVERIFY2(c != '\\' && c.category() != QChar::Other_Control, qPrintable(info.fileName()));
    }

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("climbing") << "../../x";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("control characters") << QString("a\nb\x01") + QChar(0x9b);
        // 100 characters of 3 bytes each: short by character count, yet beyond 255 bytes.
        QTest::newRow("300 bytes of CJK") << QString(100, QChar(0x6F22));
        QTest::newRow("leading dot") << ".hidden";
        QTest::newRow("leading colon, a resource path to Qt") << ":x.png";
    }

    // Qt Test looks for a data function named after the slot, so each slot needs its own to share
    // the rows.
    void promptFiles_data() { names_data(); }
    void promptFiles()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // Both storage forms build their own path, so each name is tried with both.
        for (const bool zip : {false, true}) {
            SnippetCollection c;
            QVERIFY(c.setStoragePath(dir.path()));
            Snippet s;
            s.name = name;
            s.options = zip ? SnippetCollectionOption::StoreAsZip : 0u;
            verifyOneComponentIn(dir.path(), c.generateNextSnippetFilePath(s));
        }
    }

    void generatedImages_data() { names_data(); }
    void generatedImages()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The outside name serves as prompt and as variant name. Index 1 of 2 makes the variant
        // part appear, so the name is used in both places.
        const QString base = buildGeneratedImageBasename(name, generatedImageTimestampSuffix(), name, 1, 2);
        verifyOneComponentIn(dir.path(), uniqueNumberedFilePath(dir.path(), base + ".png"));
        // A file name handed over whole (a download, a drop) keeps to the folder too.
        verifyOneComponentIn(dir.path(), uniqueNumberedFilePath(dir.path(), name));
    }

    void tempImages_data() { names_data(); }
    void tempImages()
    {
        QFETCH(QString, name);
        const QString path = writeTempImageFile("bytes", name);
        if (path.isEmpty())
            return; // refused names ("", ".", "..") write nothing
        QVERIFY(isTempImageFile(path));
        // The folder passed here is taken from the path itself, so this call is about the file
        // name. The next line ties the folder down: the file's subfolder must lie directly in the
        // temporary image folder.
        verifyOneComponentIn(QFileInfo(path).absolutePath(), path);
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).absolutePath(), tempImageFolderPath());
    }

    // A dangling link with the wanted name must not lead the write elsewhere.
    void numberedNamesSkipLinks()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        // The target does not exist. QFile::exists() follows links and reports false for such a
        // link, so a plain existence test would call the name free.
        QVERIFY(QFile::link(elsewhere.filePath("photo.jpg"), dir.filePath("photo.jpg")));
        QCOMPARE(uniqueNumberedFilePath(dir.path(), "photo.jpg"), dir.filePath("photo 2.jpg"));
    }
};

BL_TEST_GUILESS_MAIN(test_outside_names)
#include "test_outside_names.moc"
