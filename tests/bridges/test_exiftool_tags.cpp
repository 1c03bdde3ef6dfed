/*
 * Exercises the ExifTool bridge on real files: reading tags, writing them, splitting and parsing
 * the tool's output, and filtering tags before they are written back. Most tests share one folder
 * and a picture that is made anew each time; those that count files or harm the disk use a folder
 * of their own. A write is judged by what is on disk afterwards as well as by its return value:
 * content, permissions and leftover files. Two tests replace normal conditions, one with a full or
 * read-only file system, one with a script that dies while writing.
 */
#include "bl_test_main.h"
#include "test_files.h"

#include "bridges/exiftool.h"
#include "bridges/exiftool_args.h"
#include "bridges/exiftool_data.h"
#include "exiftool_fixture.h"

#include "scratch_filesystem.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/metadata_bridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

using vel::exif_tag_map;
using vel::exiftool;

namespace {

QByteArray contents(const QString& path)
{
    return bl::test::file_bytes(path, "<unreadable>");
}

// Tells whether a path still leads to the same file. 0 means that the file could not be examined.
ino_t inode_of(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Every entry, hidden ones included: a temporary left behind shows up.
QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Starts writing the file it is asked to write (a new one after "-o", else
// the original itself), then dies: a crash or a full disk half-way.
const char* const dies_while_writing = R"(next=
while IFS= read -r line; do
  if [ -n "$next" ]; then out=$line; next=; fi
  case "$line" in
    /*) [ -z "$source" ] && source=$line;;
    -o) next=1;;
    -execute*) printf 'half a' > "${out:-$source}"; kill -9 $$;;
  esac
done
)";
} // namespace

// Tag reads and writes against the real tool on real files.
class test_exiftool_tags : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests and removed with this object. Files other than the picture stay for
    // later tests, so a test that lists this folder must allow for those made before it.
    QTemporaryDir dir;
    QString jpeg;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // The same name is used each time, so the new picture overwrites the old one together with the
    // tags the previous test wrote.
    void init()
    {
        // Space and non-ASCII letters: the path travels as UTF-8 on its own line.
        jpeg = exif_fixture::make_jpeg(dir.path(), QStringLiteral("phötö 1.jpg"));
        QVERIFY(!jpeg.isEmpty());
    }

    // The worker is kept between tests for speed of use by the bridge and has to be stopped here,
    // after the last one.
    void cleanupTestCase()
    {
        exiftool::shutdown(false);
    }

    void read_tags_gives_plain_trimmed_names()
    {
        // Written by a separate run of the tool, so a mistake in the bridge's writing cannot hide
        // one in its reading. The "#" gives the raw number: 6 is read back as "Rotate 90 CW", 1 as
        // "sRGB".
        QVERIFY(exif_fixture::run_exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"),
                                            QStringLiteral("-ColorSpace#=1"), QStringLiteral("-InteropIndex=R98"),
                                            QStringLiteral("-XMP-dc:Description=  padded  "), jpeg}));
        const exif_tag_map tags = exiftool::read_tags(jpeg);
        QCOMPARE(tags.value(QStringLiteral("Orientation")), QStringLiteral("Rotate 90 CW"));
        QCOMPARE(tags.value(QStringLiteral("ColorSpace")), QStringLiteral("sRGB"));
        // The tool adds an explanation after the code, so only the start is compared.
        QVERIFY(tags.value(QStringLiteral("InteropIndex")).startsWith(QStringLiteral("R98")));
        QCOMPARE(tags.value(QStringLiteral("Description")), QStringLiteral("padded"));
        QCOMPARE(tags.value(QStringLiteral("FileName")), QStringLiteral("phötö 1.jpg"));
        // Plain names have no group: "IFD0:Orientation" is given only when groups are asked for,
        // as below.
        for (const QString& name : tags.keys())
            QVERIFY2(!name.contains(QLatin1Char(':')) && name == name.trimmed(), qPrintable(name));

        const exif_tag_map grouped = exiftool::read_tags(jpeg, true);
        QCOMPARE(grouped.value(QStringLiteral("IFD0:Orientation")), QStringLiteral("Rotate 90 CW"));
    }

    // No file and no path both give an empty map, so a caller cannot tell them from a file without
    // tags.
    void read_of_missing_file_is_empty()
    {
        QVERIFY(exiftool::read_tags(dir.filePath(QStringLiteral("missing.jpg"))).isEmpty());
        QVERIFY(exiftool::read_tags(QString()).isEmpty());
    }

    void write_replaces_the_file_whole_and_reads_back()
    {
        // Old and new file exist side by side until the rename, so they cannot share a number. A
        // changed number therefore proves that the file was replaced and not written over.
        const ino_t before = inode_of(jpeg);
        QVERIFY(QFile::setPermissions(jpeg, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The prompt's JSON holds "=" and "%1", which must reach the file as they are.
        const QString json = QStringLiteral(R"({"prompt":"a=b %1 c","model":"m"})");
        // The plain names go through the tool's text conversion; "Orientation#" passes the number
        // itself, and 3 is read back as "Rotate 180".
        const exif_tag_map tags{{QStringLiteral("Description"), json},
                                {QStringLiteral("Rating"), QStringLiteral("4")},
                                {QStringLiteral("Orientation#"), QStringLiteral("3")}};
        QVERIFY(exiftool::write_tags(jpeg, tags));
        // A new file took the old one's name, and nothing else is left.
        QVERIFY(inode_of(jpeg) != before);
        // Group reading is set beforehand because a new file would not have it by chance; it must
        // be carried over. The User bits are masked out, since Qt reports them for whoever runs
        // the test in addition to the owner's.
        QCOMPARE(QFile::permissions(jpeg) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // Neither a temporary file nor the tool's usual "_original" backup may remain.
        QCOMPARE(files_in(dir.path()), QStringList{QStringLiteral("phötö 1.jpg")});

        const exif_tag_map all = exiftool::read_tags(jpeg);
        QCOMPARE(all.value(QStringLiteral("Description")), json);
        QCOMPARE(all.value(QStringLiteral("Rating")), QStringLiteral("4"));
        QCOMPARE(all.value(QStringLiteral("Orientation")), QStringLiteral("Rotate 180"));

        // The answer drops the group but keeps the "#": "XMP-dc:Description" comes back as
        // "Description", while "Orientation#" keeps its name and holds the raw 3.
        const exif_tag_map some = exiftool::read_specific_tags(
            jpeg, {QStringLiteral("XMP-dc:Description"), QStringLiteral("Orientation#"), QStringLiteral("Rating")});
        QCOMPARE(some.value(QStringLiteral("Description")), json);
        QCOMPARE(some.value(QStringLiteral("Orientation#")), QStringLiteral("3"));
        QCOMPARE(some.value(QStringLiteral("Rating")), QStringLiteral("4"));

        // A thumbnail's narrow read: the whole read's values of its tags, and no others.
        const QStringList names = vel::image_unified<vel::image_freeimage>::box_load_tags();
        const exif_tag_map named = exiftool::read_named_tags(jpeg, names);
        QCOMPARE(named.value(QStringLiteral("Description")), json);
        QCOMPARE(named.value(QStringLiteral("Rating")), QStringLiteral("4"));
        QCOMPARE(named.value(QStringLiteral("Orientation")), QStringLiteral("Rotate 180"));
        // Goes over what came back, not over the names asked for, as a tag the file lacks is
        // simply missing from the answer.
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            QVERIFY2(names.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(it.value(), all.value(it.key()));
        }
    }

    // One task for several files gives each file what its own narrow read gives:
    // JPEGs and others apart, names outside ASCII, a missing file, a file twice.
    void read_of_several_files_matches_each_files_read()
    {
        QTemporaryDir own;
        const QString rated = exif_fixture::make_jpeg(own.path(), QStringLiteral("ràted 1.jpg"));
        const QString plain = exif_fixture::make_jpeg(own.path(), QStringLiteral("plain.jpeg"));
        const QString png = own.filePath(QStringLiteral("rated.png"));
        QVERIFY(QImage(4, 3, QImage::Format_RGB32).save(png));
        // This description looks like the head line the tool prints before each file. It must stay
        // a value and not start a new part.
        QVERIFY(exiftool::write_tags(rated, {{QStringLiteral("Rating"), QStringLiteral("2")},
                                             {QStringLiteral("Description"), QStringLiteral("======== x")}}));
        QVERIFY(exiftool::write_tags(png, {{QStringLiteral("Rating"), QStringLiteral("5")}}));
        // The missing file stands in the middle on purpose: if its place were not kept, the
        // results after it would move to the wrong paths.
        const QStringList paths{rated, png, own.filePath(QStringLiteral("missing.jpg")), plain, rated};
        const QStringList names = vel::image_unified<vel::image_freeimage>::box_load_tags();
        const QList<exif_tag_map> together = exiftool::read_named_tags_of_files(paths, names);
        // One result for each path in the order given, repeated and missing ones included, so
        // callers can match them by index.
        QCOMPARE(together.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(together[i], exiftool::read_named_tags(paths[i], names));
        QCOMPARE(together[0].value(QStringLiteral("Rating")), QStringLiteral("2"));
        QCOMPARE(together[1].value(QStringLiteral("Rating")), QStringLiteral("5"));
        QVERIFY(together[2].isEmpty());
        QCOMPARE(together[4], together[0]);
    }

    // The tool prints "======== path" before each file when it reads several. Each row gives such
    // an output, the paths sent and the part expected for each path, in the order of the paths.
    void file_parts_of_an_output_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<QByteArray>>("parts");
        const QStringList two{"/a.jpg", "/b.jpg"};
        QTest::newRow("each file its part") << QByteArray("======== /a.jpg\n-R=1\n======== /b.jpg\n-R=2\n") << two
                                            << QList<QByteArray>{"-R=1\n", "-R=2\n"};
        // /a.jpg has no head, so its part is empty. The closing summary belongs to no file and
        // stays at the end of the last part; the line parser skips it later.
        QTest::newRow("a file not read") << QByteArray("======== /b.jpg\n-R=2\n    1 image files read\n") << two
                                         << QList<QByteArray>{"", "-R=2\n    1 image files read\n"};
        QTest::newRow("a head naming no file sent is a line")
            << QByteArray("======== /a.jpg\n======== /c.jpg\n") << two << QList<QByteArray>{"======== /c.jpg\n", ""};
        // Heads are matched to places in the list and not just to names, so the second head fills
        // the second place instead of the first again.
        QTest::newRow("the same file twice") << QByteArray("======== /a.jpg\n-R=1\n======== /a.jpg\n-R=1\n")
                                             << QStringList{"/a.jpg", "/a.jpg"}
                                             << QList<QByteArray>{"-R=1\n", "-R=1\n"};
        // After /b.jpg the search only goes forward, so the head of /a.jpg comes too late: it
        // remains a line in the part of /b.jpg, and the first part stays empty.
        QTest::newRow("heads only in order") << QByteArray("======== /b.jpg\n-R=2\n======== /a.jpg\n-R=1\n") << two
                                             << QList<QByteArray>{"", "-R=2\n======== /a.jpg\n-R=1\n"};
    }
    void file_parts_of_an_output()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, paths);
        QFETCH(QList<QByteArray>, parts);
        QCOMPARE(vel::exiftool_args::split_file_outputs(output, paths), parts);
    }

    void write_reports_the_tools_errors()
    {
        QVERIFY(!exiftool::write_tags(dir.filePath(QStringLiteral("missing.jpg")),
                                      {{QStringLiteral("Rating"), QStringLiteral("1")}}));
        // Nothing to write is not an error.
        QVERIFY(exiftool::write_tags(jpeg, {}));
    }

    // Replacing works by renaming a new file over the old one. Done on the link's own path it
    // would turn the link into a plain file and leave the real picture without the tag.
    void write_through_a_link_keeps_the_link()
    {
        QTemporaryDir own;
        QVERIFY(QDir(own.path()).mkpath(QStringLiteral("real")));
        const QString real = exif_fixture::make_jpeg(own.filePath(QStringLiteral("real")), QStringLiteral("a.jpg"));
        const QString link = own.filePath(QStringLiteral("link.jpg"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(exiftool::write_tags(link, {{QStringLiteral("Rating"), QStringLiteral("5")}}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(exiftool::read_tags(real).value(QStringLiteral("Rating")), QStringLiteral("5"));
        // The folder of the real file must hold no leftovers either.
        QCOMPARE(files_in(own.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("a.jpg")});
    }

    // Both rows run the same steps; only what is done to the disk before the second write differs.
    void failed_write_keeps_the_file_whole_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::newRow("full") << QStringLiteral("full");
        QTest::newRow("read-only") << QStringLiteral("read-only");
    }

    // The tool needs room for a second copy; a disk without it, or one that
    // takes no new file, must leave the original exactly as it was.
    void failed_write_keeps_the_file_whole()
    {
        QFETCH(QString, disk);
        bl::test::scratch_filesystem scratch;
        // Such a file system cannot be set up on every machine; the test is then skipped with the
        // reason instead of failing.
        if (!scratch.available())
            QSKIP(qPrintable(scratch.reason()));
        const QString photo = exif_fixture::make_jpeg(scratch.path(), QStringLiteral("photo.jpg"));
        QVERIFY(!photo.isEmpty());
        // The first rating has to be written while the disk still takes files. It is the value
        // that must survive.
        QVERIFY(exiftool::write_tags(photo, {{QStringLiteral("Rating"), QStringLiteral("1")}}));
        const QByteArray before = contents(photo);
        QVERIFY(disk == QLatin1String("full") ? scratch.fill() : scratch.set_read_only(true));

        // Has to be set before the call that logs the warning. The test also fails if the warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("write_tags: ")));
        QVERIFY(!exiftool::write_tags(photo, {{QStringLiteral("Rating"), QStringLiteral("4")}}));
        QCOMPARE(contents(photo), before);
        QStringList left = files_in(scratch.path());
        // This file takes up the space in the "full" case and is not a leftover of the write.
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, QStringList{QStringLiteral("photo.jpg")});
        // The picture must also still be readable as one, with the first rating and not the
        // second.
        QCOMPARE(exiftool::read_tags(photo).value(QStringLiteral("Rating")), QStringLiteral("1"));
    }

    void tool_dying_mid_write_leaves_the_file_whole()
    {
        // The picture and the script get separate folders, so the listing at the end shows only
        // what the write left behind.
        QTemporaryDir own;
        QTemporaryDir tools;
        const QString photo = exif_fixture::make_jpeg(own.path(), QStringLiteral("photo.jpg"));
        const QByteArray before = contents(photo);
        // The script reads its arguments line by line as the real tool does. After "-o" the next
        // line is the output; at "-execute" it writes "half a" there, or over the source if no
        // output was named, and kills itself. A bridge that let the tool write in place would lose
        // the picture here.
        exif_fixture::use_program(exif_fixture::write_fake_tool(tools.path(), QStringLiteral("dies.sh"), dies_while_writing));
        // Puts the default program back even when a check below ends the test early; later tests
        // would otherwise run with the dying script.
        const auto restore = qScopeGuard([] { exif_fixture::use_program(QString()); });
        QVERIFY(!exiftool::write_tags(photo, {{QStringLiteral("Rating"), QStringLiteral("4")}}));
        QCOMPARE(contents(photo), before);
        QCOMPARE(files_in(own.path()), QStringList{QStringLiteral("photo.jpg")});
    }

    // An empty path means the test's picture, "<empty>" a path that really is empty, and other
    // paths lie in the test folder. EVIL becomes a full path in that folder when the row runs.
    void unsafe_arguments_are_refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        const QString evil = QStringLiteral("EVIL");
        // Arguments reach the tool one per line, so this value would arrive as three: the text,
        // then "-o", then a path. The tool would take the last two as an order to write a copy
        // there.
        QTest::newRow("value with LF options") << QString() << QStringLiteral("Description")
                                               << QStringLiteral("x\n-o\n%1").arg(evil);
        QTest::newRow("value with CR") << QString() << QStringLiteral("Description") << QStringLiteral("x\r-o");
        QTest::newRow("value with control char") << QString() << QStringLiteral("Description")
                                                 << QStringLiteral("x\x01y");
        QTest::newRow("name with space") << QString() << QStringLiteral("Desc ription") << QStringLiteral("x");
        QTest::newRow("name with =") << QString() << QStringLiteral("Description=y") << QStringLiteral("x");
        QTest::newRow("name with LF") << QString() << QStringLiteral("Rating\n-o") << QStringLiteral("1");
        QTest::newRow("name ending in LF") << QString() << QStringLiteral("Rating\n") << QStringLiteral("1");
        // In the tool's syntax "<=" takes the value from a file, so a name ending in "<" would
        // turn "Description" with the value x into reading a file called x.
        QTest::newRow("name copying a file") << QString() << QStringLiteral("Description<") << QStringLiteral("x");
        QTest::newRow("empty name") << QString() << QString() << QStringLiteral("x");
        QTest::newRow("path with LF") << QStringLiteral("phötö 1.jpg\n-o\nEVIL") << QStringLiteral("Rating")
                                      << QStringLiteral("1");
        QTest::newRow("empty path") << QStringLiteral("<empty>") << QStringLiteral("Rating") << QStringLiteral("1");
        QTest::newRow("folder path") << QStringLiteral(".") << QStringLiteral("Rating") << QStringLiteral("1");
    }

    // A refusal has to be complete: the plain write, the one in the background and the read all
    // say no, no file appears at the EVIL path, and the picture keeps its bytes.
    void unsafe_arguments_are_refused()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, value);
        const QString evil = dir.filePath(QStringLiteral("EVIL"));
        path = path.isEmpty() ? jpeg : path == QLatin1String("<empty>") ? QString() : dir.filePath(path);
        path.replace(QLatin1String("EVIL"), evil);
        value.replace(QLatin1String("EVIL"), evil);
        // Read from the picture itself and not from path, which in several rows leads nowhere.
        const QByteArray original = [&] {
            QFile file(jpeg);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        QVERIFY(!exiftool::write_tags(path, {{name, value}}));
        QVERIFY(!exiftool::write_tags_async(path, {{name, value}}, dir.filePath(QStringLiteral(".new.jpg"))));
        QVERIFY(exiftool::read_specific_tags(path, {name}).isEmpty());
        QVERIFY(!QFile::exists(evil));
        QFile file(jpeg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original);
    }

    // A read started, others run meanwhile, then taken: what the read in one go gives, once.
    void started_read_is_taken_later()
    {
        // Starting and taking are separate steps, so a caller can do other work while the tool
        // reads.
        QVERIFY(exiftool::write_tags(jpeg, {{QStringLiteral("XMP-dc:Description"), QStringLiteral("later")},
                                            {QStringLiteral("Rating"), QStringLiteral("2")}}));
        const QStringList names{QStringLiteral("XMP-dc:Description"), QStringLiteral("Rating")};
        exiftool::pending_read pending = exiftool::start_specific_tags_read(jpeg, names);
        QVERIFY(pending.response);
        // Another read passes through the same bridge while the first answer is waiting. The two
        // answers must not be mixed up.
        QCOMPARE(exiftool::read_tags(jpeg).value(QStringLiteral("Rating")), QStringLiteral("2"));
        const exif_tag_map taken = exiftool::take_specific_tags(pending);
        QCOMPARE(taken, exiftool::read_specific_tags(jpeg, names));
        QCOMPARE(taken.value(QStringLiteral("Description")), QStringLiteral("later"));
        // The first take uses the answer up; a second gives an empty map and does not wait for one
        // that will not come.
        QVERIFY(exiftool::take_specific_tags(pending).isEmpty());

        // A path with a line break cannot be sent as one line. No read is started, and taking it
        // is allowed and gives nothing.
        exiftool::pending_read unsendable = exiftool::start_specific_tags_read(jpeg + QStringLiteral("\nx"), names);
        QVERIFY(!unsendable.response);
        QVERIFY(exiftool::take_specific_tags(unsendable).isEmpty());
    }

    void read_request_never_becomes_an_option()
    {
        // "-o <path>" would copy the image; as a tag request it is just unknown.
        QVERIFY(exiftool::write_tags(jpeg, {{QStringLiteral("XMP-dc:Description"), QStringLiteral("kept")}}));
        // Each name is sent with a leading dash, so "o" and "execute" would look like the options
        // of those names. "execute" would even end the command before "Description" was read.
        const exif_tag_map tags = exiftool::read_specific_tags(
            jpeg, {QStringLiteral("o"), QStringLiteral("execute"), QStringLiteral("Description")});
        QCOMPARE(tags, (exif_tag_map{{QStringLiteral("Description"), QStringLiteral("kept")}}));
        // Lists the files to show that no copy was made; folders are left out.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("phötö 1.jpg")});
    }

    // Each line has the form "-Name=value". The flag says whether lines without "=" are kept:
    // false suits a read of all tags, true a read of chosen ones. The first rows must give the
    // same result either way.
    void output_lines_parse_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("keep_bare_lines");
        QTest::addColumn<exif_tag_map>("expected");
        const QString json = QStringLiteral(R"({"prompt":"a = b","seed":1})");
        for (const bool keep : {false, true}) {
            const QByteArray suffix = keep ? " (specific)" : " (all)";
            // Only the first "=" separates: the name is "Description" and the value keeps its own
            // "a = b".
            QTest::newRow("json value with =" + suffix) << QByteArray("-Description=" + json.toUtf8() + "\n") << keep
                                                        << exif_tag_map{{QStringLiteral("Description"), json}};
            QTest::newRow("empty value" + suffix) << QByteArray("-Comment=\n") << keep
                                                  << exif_tag_map{{QStringLiteral("Comment"), QString()}};
            // The empty line between the two is passed over, and " 5 " loses its spaces.
            QTest::newRow("later duplicate wins" + suffix)
                << QByteArray("-Rating=1\n\n-Rating= 5 \n") << keep
                << exif_tag_map{{QStringLiteral("Rating"), QStringLiteral("5")}};
        }
        QTest::newRow("bare line skipped") << QByteArray("    1 image files read\n-A=b\n") << false
                                           << exif_tag_map{{QStringLiteral("A"), QStringLiteral("b")}};
        // With the flag set, a line without "=" becomes a name with an empty value instead of
        // being dropped.
        QTest::newRow("bare line kept") << QByteArray("-Warning\n-A=b\n") << true
                                        << exif_tag_map{{QStringLiteral("Warning"), QString()},
                                                        {QStringLiteral("A"), QStringLiteral("b")}};
    }

    void output_lines_parse()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, keep_bare_lines);
        QFETCH(exif_tag_map, expected);
        QCOMPARE(vel::exiftool_args::parse_output(output, keep_bare_lines), expected);
    }

    void nonwriteable_tags_are_removed_data()
    {
        QTest::addColumn<bool>("keep_file_names");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("file names dropped") << false << QStringList{QStringLiteral("Orientation")};
        QTest::newRow("file names kept") << true
                                         << QStringList{QStringLiteral("Directory"), QStringLiteral("Orientation")};
    }

    // Directory is the one name here that depends on the flag. Names with a space or a line break
    // go in both cases, since writing them would be refused.
    void nonwriteable_tags_are_removed()
    {
        QFETCH(bool, keep_file_names);
        QFETCH(QStringList, kept);
        exif_tag_map tags;
        for (const char* name : {"FileSize", "LookName", "Directory", "ThumbnailImage", "Orientation", "ImageSize",
                                 "FileModifyDate", "MIMEType", "Bad Name", "XMP-dc:Bad\nName"})
            tags.insert(QString::fromLatin1(name), QStringLiteral("v"));
        QCOMPARE(exiftool::remove_nonwriteable_tags(tags, keep_file_names).keys(), kept);
    }

    // To the tool, some names are orders rather than data: writing FileName renames the file,
    // Directory moves it, HardLink and SymLink create links. A picture can bring properties with
    // such names, and copying its tags back must not carry them out.
    void file_system_tags_of_a_file_are_never_written_back()
    {
        // Properties of a foreign XMP namespace come out under their bare
        // names, in any case; written back, the tool would act on them.
        const QString target = dir.filePath(QStringLiteral("planted"));
        // The folder must exist, so that a move into it would succeed and be noticed.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
        const QString packet = QStringLiteral(
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:p='http://example.invalid/p/'>"
            "<p:hardlink>%1.hard</p:hardlink><p:SymLink>%1.sym</p:SymLink><p:geotag>%1.gpx</p:geotag>"
            "<p:filename>renamed.jpg</p:filename><p:directory>%2</p:directory><p:Rating>4</p:Rating>"
            "</rdf:Description></rdf:RDF></x:xmpmeta>")
                                   .arg(target, dir.filePath(QStringLiteral("elsewhere")));
        QFile xmp(dir.filePath(QStringLiteral("planted.xmp")));
        QVERIFY(xmp.open(QIODevice::WriteOnly) && xmp.write(packet.toUtf8()) > 0);
        xmp.close();
        // "-xmp<=" takes the whole XMP block from the file, which puts the prepared properties
        // into the picture unchanged.
        QVERIFY(exif_fixture::run_exiftool(
            {QStringLiteral("-overwrite_original"), QStringLiteral("-xmp<=") + xmp.fileName(), jpeg}));
        const exif_tag_map read = exiftool::read_tags(jpeg);
        // Shows first that the property really comes back from the read; without this the checks
        // below could pass on a picture that never held it.
        QCOMPARE(read.value(QStringLiteral("Hardlink")), target + QStringLiteral(".hard"));

        const exif_tag_map kept = exiftool::remove_nonwriteable_tags(read, false);
        for (const char* name : {"Hardlink", "SymLink", "GeoTag", "Filename", "Directory"})
            QVERIFY2(!kept.contains(QString::fromLatin1(name)), name);
        // The remaining tags are really written, and the disk is then searched for traces: the
        // picture keeps its name, the folder stays empty and no link appears.
        QVERIFY(exiftool::write_tags(jpeg, kept));
        QVERIFY(QFile::exists(jpeg));
        QVERIFY(QDir(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
        for (const char* suffix : {".hard", ".sym"})
            QVERIFY2(!QFileInfo::exists(target + QLatin1String(suffix)), suffix);

        // The filter has to see through a group in front and through capitals: "System:FileName"
        // and "FILEMODIFYDATE" both go, and only Rating is left.
        const exif_tag_map spelled{{QStringLiteral("System:FileName"), QStringLiteral("x.jpg")},
                                   {QStringLiteral("FILEMODIFYDATE"), QStringLiteral("2000:01:01 00:00:00")},
                                   {QStringLiteral("Rating"), QStringLiteral("1")}};
        QCOMPARE(exiftool::remove_nonwriteable_tags(spelled, false).keys(), QStringList{QStringLiteral("Rating")});
    }

    // One value that cannot be sent makes write_tags refuse the whole map, as the tests above
    // show. The filter therefore removes that single tag, so that the others still reach the file.
    void value_the_tool_cannot_take_drops_only_its_tag()
    {
        // XML allows U+0085 (a line break to us); the tool passes it through.
        QFile xmp(dir.filePath(QStringLiteral("note.xmp")));
        QVERIFY(xmp.open(QIODevice::WriteOnly));
        xmp.write("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                  "<rdf:Description rdf:about='' xmlns:p='http://example.invalid/p/'><p:ZzRemark>a&#x85;b</p:ZzRemark>"
                  "</rdf:Description></rdf:RDF></x:xmpmeta>");
        xmp.close();
        QVERIFY(exif_fixture::run_exiftool(
            {QStringLiteral("-overwrite_original"), QStringLiteral("-xmp<=") + xmp.fileName(), jpeg}));
        exif_tag_map tags = exiftool::read_tags(jpeg);
        QCOMPARE(tags.value(QStringLiteral("ZzRemark")), QStringLiteral("a\u0085b"));
        // Added after the read, as a caller does who changes one tag and writes the rest back.
        tags.insert(QStringLiteral("Orientation#"), QStringLiteral("3"));
        const exif_tag_map kept = exiftool::remove_nonwriteable_tags(tags, false);
        QVERIFY(!kept.contains(QStringLiteral("ZzRemark")));
        QVERIFY(exiftool::write_tags(jpeg, kept));
        // The new orientation arrived, so the write was carried out and not refused because of the
        // other tag.
        QCOMPARE(exiftool::read_tags(jpeg).value(QStringLiteral("Orientation")), QStringLiteral("Rotate 180"));
    }

    // Checks the list of tags that are never written back from both sides: names that must be on
    // it, and names that must pass the filter.
    void forbidden_list_comes_from_the_tool()
    {
        const QStringList& forbidden = vel::exiftool_data::forbidden_tags();
        QVERIFY(forbidden.size() > 5000);
        QCOMPARE(forbidden.first(), QStringLiteral("A100DataOffset"));
        // Each name must be greater than the one before it, so the list is in order and holds no
        // name twice. Capitals sort before small letters, which puts "iTunesU" after every name
        // starting with a capital.
        for (qsizetype i = 1; i < forbidden.size(); ++i)
            QVERIFY2(forbidden[i - 1] < forbidden[i], qPrintable(forbidden[i]));
        for (const char* name : {"FileSize", "FileType", "ExifToolVersion", "Megapixels", "ImageSize", "iTunesU"})
            QVERIFY2(forbidden.contains(QString::fromLatin1(name)), name);

        // Orientation, rating, description and pixel size must come through untouched, including
        // the "#" form. If one of them got onto the list, its value would be lost without an
        // error.
        const exif_tag_map written_back{{QStringLiteral("Orientation"), QStringLiteral("1")},
                                        {QStringLiteral("Orientation#"), QStringLiteral("1")},
                                        {QStringLiteral("Rating"), QStringLiteral("3")},
                                        {QStringLiteral("RatingPercent"), QStringLiteral("50")},
                                        {QStringLiteral("Description"), QStringLiteral("{}")},
                                        {QStringLiteral("ExifImageWidth"), QStringLiteral("32")},
                                        {QStringLiteral("ExifImageHeight"), QStringLiteral("24")}};
        QCOMPARE(exiftool::remove_nonwriteable_tags(written_back, false), written_back);
    }

    void toolkit_hook_reaches_the_bridge()
    {
        // Has to come first: it connects the toolkit's general metadata functions to this bridge,
        // and the calls below use only those functions.
        exiftool::install_metadata_bridge();
        QVERIFY(vel::metadata_write_tags(jpeg, {{QStringLiteral("Rating"), QStringLiteral("2")}}));
        const exif_tag_map tags = vel::metadata_read_tags(jpeg);
        QCOMPARE(tags.value(QStringLiteral("Rating")), QStringLiteral("2"));
        QVERIFY(!vel::metadata_remove_nonwriteable_tags(tags, false).contains(QStringLiteral("FileSize")));
    }
};

BL_TEST_GUILESS_MAIN(test_exiftool_tags)
#include "test_exiftool_tags.moc"
