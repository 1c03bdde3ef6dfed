/*
 * Tests how prompt texts, variant names and outside file names become file names, and how
 * temporary image files are written and cleaned up. The pure name functions run through data
 * tables with a fixed timestamp. Behaviour that could loop without end, shows at process exit or
 * depends on the environment runs in a second process: a parent slot calls runChild, which starts
 * this executable with one child slot, and that slot prints a line starting with PATH= that the
 * parent compares. An environment variable tells both sides which role they have.
 */
#include "bl_test_main.h"
#include "prompt_fixtures.h"

#include "prompts/GeneratedImageNames.h"
#include "prompts/TempImageFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace vel;

namespace {

// Same shape as a real suffix, leading space included, but fixed, so whole basenames can be
// compared.
const QString kStamp = QStringLiteral(" 2025-03-07 09-05-03-042");
// Set by runChild for the child alone. Child slots return at once without it, and the slots that
// start a child return at once with it, so a child cannot start another one.
const char* const kChildEnv = "BL_TEMP_IMAGE_CHILD";

} // namespace

class test_generated_image_names : public QObject
{
    Q_OBJECT

    // Runs one slot of this executable in a child process; its standard output.
    static QString runChild(const QString& slot, const QString& tmpDir = QString(), int timeoutMs = 120000)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, "1");
        // On Unix QDir::tempPath() follows TMPDIR, so this moves the child's temporary folder
        // without touching the parent's.
        if (!tmpDir.isEmpty())
            env.insert("TMPDIR", tmpDir);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {slot, "-silent"});
        // A timeout or a non-zero exit becomes a text that matches no expected path, so the
        // caller's comparison fails and shows the child's error output. A child still running is
        // killed when the QProcess is destroyed.
        if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0)
            return "child failed: " + QString::fromLocal8Bit(child.readAllStandardError());
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
        // The test framework may write lines of its own to the same output, hence the search for
        // the marker.
        for (const QString& line : lines) {
            if (line.startsWith("PATH="))
                return line.mid(5);
        }
        // Differs from an empty result: a child that prints just "PATH=" yields an empty string,
        // one that prints no such line yields this text.
        return "no path";
    }

private slots:
    void timestampSuffix()
    {
        const QString suffix = generatedImageTimestampSuffix();
        // One space, 10 for the date, one space, 8 for the time, then a hyphen and 3 digits of
        // milliseconds: 1 + 10 + 1 + 8 + 4 = 24.
        QCOMPARE(suffix.size(), 24);
        QVERIFY(QRegularExpression("^ \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}-\\d{3}$").match(suffix).hasMatch());
    }

    void strip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("with variant") << "A cat" + kStamp + " [B]" << "A cat";
        // A name generated from an already generated name carries two stamps; one call has to
        // remove both, and the variant tag between them.
        QTest::newRow("two suffixes") << "A cat" + kStamp + " [1]" + kStamp << "A cat";
        // Without milliseconds the tail is not in the generated form, so it counts as the user's
        // own text and stays.
        QTest::newRow("no milliseconds") << "A cat 2025-03-07 09-05-03" << "A cat 2025-03-07 09-05-03";
    }
    void strip()
    {
        QFETCH(QString, name);
        QFETCH(QString, stripped);
        QCOMPARE(stripGeneratedImageTimestampAndVariantSuffix(name), stripped);
    }

    void sanitize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colon") << "  a:b  " << 80 << "" << "ab";
        // Dots and spaces at the end go in any mixture, not just one run of either.
        QTest::newRow("trailing dots") << "photo. . .." << 80 << "" << "photo";
        // The fallback steps in when nothing is left after the removal.
        QTest::newRow("only removed") << "???" << 80 << "Image" << "Image";
        QTest::newRow("two spaces stay") << "a / b" << 80 << "" << "a  b";
        // The space was inside the text when the ends were trimmed and became the first character
        // once the slash was gone. It stays, because trimming is repeated only after a cut.
        QTest::newRow("no second trim without a cut") << "/ a" << 80 << "" << " a";
        // Cutting to 4 gives "abc " with a space at the end, which the trim after the cut removes.
        QTest::newRow("cut then trim") << "abc def" << 4 << "" << "abc";
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\x01b" would be one character.
        QTest::newRow("control characters") << QString("a\x01" "b\x7f" "c") << 80 << "" << "abc";
        QTest::newRow("leading dots") << "..env" << 80 << "" << "env";
        // The cat is two UTF-16 units, so the text has 4. A plain cut at 3 would leave half of the
        // pair; the whole character is dropped instead.
        QTest::newRow("surrogate pair not split") << QString("ab") + QString::fromUcs4(U"\U0001F408") << 3 << ""
                                                  << "ab";
    }
    void sanitize()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        QCOMPARE(sanitizeFilenameComponent(text, max, fallback), expected);
    }

    void basename_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("variantName");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two variants") << "A cat on a sofa" << "B" << 1 << 2 << "A cat on a sofa" + kStamp + " [B]";
        // With a count of 1 there is nothing to tell apart, so the variant name is left out
        // although it is given.
        QTest::newRow("one variant") << "A cat" << "B" << 0 << 1 << "A cat" + kStamp;
        // A blank variant name is replaced by the one-based position: index 1 becomes [2].
        QTest::newRow("blank variant name") << "A cat" << "  " << 1 << 2 << "A cat" + kStamp + " [2]";
        QTest::newRow("empty prompt") << " ?? " << "" << 0 << 1 << "Image" + kStamp;
        // The text has 83 characters. A cut that loses the "x" leaves 79 letters followed by
        // spaces or a dot at most, and the trim removes those.
        QTest::newRow("long prompt") << QString(79, 'p') + " . x" << "" << 0 << 1 << QString(79, 'p') + kStamp;
        // The variant name has its own limit of 40 characters, so the 60 given here are cut.
        QTest::newRow("long variant name") << "p" << QString(60, 'v') << 0 << 2
                                           << "p" + kStamp + " [" + QString(40, 'v') + "]";
    }
    void basename()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, variantName);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(buildGeneratedImageBasename(prompt, kStamp, variantName, index, count), expected);
    }

    void wideBasenameFitsAFileName()
    {
        // 100 of these characters are 200 UTF-16 units but 400 bytes in UTF-8, so a limit counted
        // in characters would not keep the name within a limit counted in bytes.
        QString prompt;
        for (int i = 0; i < 100; ++i)
            prompt += QString::fromUcs4(U"\U0001F408");
        // The variant name takes 40 * 3 = 120 bytes, the stamp 24 and " []" 3. With 9 bytes kept
        // back for the ending, 255 - 156 = 99 are left for the prompt, room for 24 cats of 4
        // bytes.
        const QString name = buildGeneratedImageBasename(prompt, kStamp, QString(40, QChar(0x732B)), 0, 2);
        // 255 bytes is the usual limit for one file name. The extra bytes stand for an extension
        // and a number added later to make the name unique.
        QVERIFY(name.toUtf8().size() + QByteArray(".jpeg 999").size() <= 255);
        // Half a surrogate pair would not survive the trip through UTF-8, so this fails if the
        // shortening splits a character.
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
        // Whatever is shortened, the stamp and the closing bracket must remain whole, and some of
        // the prompt must be left.
        QVERIFY(name.contains(kStamp));
        QVERIFY(name.endsWith("]"));
        QVERIFY(name.startsWith(QString::fromUcs4(U"\U0001F408")));
    }

    void numberedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        // Numbering starts at 2 and takes the first free number.
        QTest::newRow("third") << "photo.jpg" << QStringList{"photo.jpg", "photo 2.jpg"} << "photo 3.jpg";
        // The number goes before the last dot only, so a double extension is split.
        QTest::newRow("last suffix") << "archive.tar.gz" << QStringList{"archive.tar.gz"} << "archive.tar 2.gz";
        QTest::newRow("no dot") << "README" << QStringList{"README"} << "README 2";
        QTest::newRow("folder dropped") << "some/dir/free.png" << QStringList{} << "free.png";
    }
    void numberedNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // The same expectation is checked twice: here with a predicate over a list, below with
        // real files in a fresh folder, so the two functions cannot drift apart.
        QCOMPARE(uniqueNumberedFileName(name, [&taken](const QString& n) { return taken.contains(n); }), expected);
        QTemporaryDir dir;
        for (const QString& t : taken)
            QVERIFY(fixture::writeFile(dir.filePath(t), "x"));
        QCOMPARE(uniqueNumberedFilePath(dir.path(), name), dir.filePath(expected));
    }

    // Child side: without a folder every name used to count as taken, forever.
    void childNumbersWithoutFolder()
    {
        if (!qEnvironmentVariableIsSet(kChildEnv))
            return;
        // The brackets make an empty path visible as "<>".
        printf("PATH=<%s>\n", uniqueNumberedFilePath(QString(), "photo.jpg").toUtf8().constData());
        fflush(stdout);
    }

    void numberedPathWithoutFolderIsEmpty()
    {
        if (qEnvironmentVariableIsSet(kChildEnv))
            return;
        // The short timeout turns an endless search for a free name into a failed comparison after
        // 20 seconds.
        QCOMPARE(runChild("childNumbersWithoutFolder", QString(), 20000), QString("<>"));
    }

    void imageAsset_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("expected");
        // Suffix and MIME type are alternatives: here the suffix is enough although the type says
        // nothing about an image, and in the next row it is the other way round.
        QTest::newRow("suffix in capitals") << "/a/b/x.JPG" << "application/octet-stream" << true;
        QTest::newRow("mime type in any case") << "x.bin" << "Image/png" << true;
        QTest::newRow("neither") << "x.bin" << "" << false;
        QTest::newRow("raw suffixes are not listed") << "x.cr2" << "" << false;
        // The suffix is looked up in the last path component, so ".png" in a folder name does not
        // count.
        QTest::newRow("folder part is not the name") << "/photos.png/readme" << "" << false;
    }
    void imageAsset()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(bool, expected);
        QCOMPARE(vel::isImageAsset(name, mime), expected);
    }

    void tempFiles()
    {
        const QString folder = tempImageFolderPath();
        QVERIFY(!folder.isEmpty());
        // The folder lies directly in the system's temporary folder, not deeper.
        QCOMPARE(QFileInfo(folder).absolutePath(), QDir(QDir::tempPath()).absolutePath());
        QVERIFY(QFileInfo(folder).fileName().startsWith("quillon-"));
        // The temporary folder is shared between users, so neither the group nor others may read
        // this one.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        const QByteArray bytes = "not really a picture";
        const QString first = writeTempImageFile(bytes, "some/where/pic.png");
        // The subfolder is named after the content: the first 16 hex digits of its SHA-1. Equal
        // bytes therefore meet in one subfolder, and the folder part of the given name is dropped.
        const QString sub = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
        QCOMPARE(first, folder + "/" + sub + "/pic.png");
        QCOMPARE(fixture::readFile(first), bytes);
        // An old time is put on the file so that a second write would show as a newer one.
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
        QVERIFY(fixture::setModificationTime(first, old));
        QCOMPARE(writeTempImageFile(bytes, "pic.png"), first);
        QCOMPARE(fixture::modificationTime(first), old); // not written again
        // Same bytes under another name: a new file, but in the same subfolder.
        const QString second = writeTempImageFile(bytes, "other.png");
        QCOMPARE(QFileInfo(second).absolutePath(), QFileInfo(first).absolutePath());
        QVERIFY(isTempImageFile(first));
        QVERIFY(!isTempImageFile(folder));
        QVERIFY(!isTempImageFile(QDir::tempPath() + "/elsewhere.png"));

        // No content, no name, or a name whose last component is ".." gives an empty path.
        QVERIFY(writeTempImageFile({}, "x.png").isEmpty());
        QVERIFY(writeTempImageFile(bytes, "").isEmpty());
        QVERIFY(writeTempImageFile(bytes, "a/..").isEmpty());

        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString png = writeTempPng(image);
        QVERIFY(QRegularExpression("/Image \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}-\\d{3}\\.png$").match(png).hasMatch());
        // Reading the picture back shows that a real PNG lies behind the returned path.
        QCOMPARE(QImage(png).size(), QSize(4, 3));
        QVERIFY(writeTempPng(QImage()).isEmpty());
    }

    // Child side of the two tests below: writes one file and prints its path.
    void childWritesTempFile()
    {
        if (!qEnvironmentVariableIsSet(kChildEnv))
            return;
        const QString path = writeTempImageFile("bytes", "child.png");
        // If the write fails the path is empty and the parent receives an empty string, not an
        // error.
        printf("PATH=%s\n", path.toUtf8().constData());
        fflush(stdout);
    }

    void tempFolderRemovedAtExit()
    {
        if (qEnvironmentVariableIsSet(kChildEnv))
            return;
        const QString path = runChild("childWritesTempFile");
        // Must come first: the failure texts of runChild are not existing files either, and would
        // pass the two checks below.
        QVERIFY2(path.contains("/quillon-"), qPrintable(path));
        QVERIFY(!QFileInfo::exists(path));
        // Dropping the last two components, subfolder and file, leaves the temporary folder
        // itself, which must be gone as well.
        QVERIFY(!QFileInfo::exists(path.section('/', 0, -3)));
    }

    void noTempFolderMeansNoFiles()
    {
        if (qEnvironmentVariableIsSet(kChildEnv))
            return;
        QTemporaryDir dir;
        // TMPDIR names a folder that does not exist. The child must still end normally and print
        // an empty path, without falling back to another place.
        QCOMPARE(runChild("childWritesTempFile", dir.filePath("missing")), QString());
    }
};

BL_TEST_GUILESS_MAIN(test_generated_image_names)
#include "test_generated_image_names.moc"
