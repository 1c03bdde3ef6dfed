#include "bl_test_main.h"

#include "exiftool.h"
#include "exiftool_args.h"
#include "exiftool_data.h"
#include "exiftool_fixture.h"

#include "vel/image/image_unified_freeimage.h"
#include "vel/image/metadata_bridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using vel::exif_tag_map;
using vel::exiftool;

namespace {
ino_t inode_of(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

// Tag reads and writes against the real tool on real files.
class test_exiftool_tags : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString jpeg;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    void init()
    {
        // Space and non-ASCII letters: the path travels as UTF-8 on its own line.
        jpeg = exif_fixture::make_jpeg(dir.path(), QStringLiteral("phötö 1.jpg"));
        QVERIFY(!jpeg.isEmpty());
    }

    void cleanupTestCase()
    {
        exiftool::shutdown(false);
    }

    void read_tags_gives_plain_trimmed_names()
    {
        QVERIFY(exif_fixture::run_exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"),
                                            QStringLiteral("-ColorSpace#=1"), QStringLiteral("-InteropIndex=R98"),
                                            QStringLiteral("-XMP-dc:Description=  padded  "), jpeg}));
        const exif_tag_map tags = exiftool::read_tags(jpeg);
        QCOMPARE(tags.value(QStringLiteral("Orientation")), QStringLiteral("Rotate 90 CW"));
        QCOMPARE(tags.value(QStringLiteral("ColorSpace")), QStringLiteral("sRGB"));
        QVERIFY(tags.value(QStringLiteral("InteropIndex")).startsWith(QStringLiteral("R98")));
        QCOMPARE(tags.value(QStringLiteral("Description")), QStringLiteral("padded"));
        QCOMPARE(tags.value(QStringLiteral("FileName")), QStringLiteral("phötö 1.jpg"));
        for (const QString& name : tags.keys())
            QVERIFY2(!name.contains(QLatin1Char(':')) && name == name.trimmed(), qPrintable(name));

        const exif_tag_map grouped = exiftool::read_tags(jpeg, true);
        QCOMPARE(grouped.value(QStringLiteral("IFD0:Orientation")), QStringLiteral("Rotate 90 CW"));
    }

    void read_of_missing_file_is_empty()
    {
        QVERIFY(exiftool::read_tags(dir.filePath(QStringLiteral("missing.jpg"))).isEmpty());
        QVERIFY(exiftool::read_tags(QString()).isEmpty());
    }

    void write_lands_in_place_and_reads_back()
    {
        const ino_t before = inode_of(jpeg);
        // The prompt's JSON holds "=" and "%1", which must reach the file as they are.
        const QString json = QStringLiteral(R"({"prompt":"a=b %1 c","model":"m"})");
        const exif_tag_map tags{{QStringLiteral("Description"), json},
                                {QStringLiteral("Rating"), QStringLiteral("4")},
                                {QStringLiteral("Orientation#"), QStringLiteral("3")}};
        QVERIFY(exiftool::write_tags(jpeg, tags));
        QCOMPARE(inode_of(jpeg), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("phötö 1.jpg")});

        const exif_tag_map all = exiftool::read_tags(jpeg);
        QCOMPARE(all.value(QStringLiteral("Description")), json);
        QCOMPARE(all.value(QStringLiteral("Rating")), QStringLiteral("4"));
        QCOMPARE(all.value(QStringLiteral("Orientation")), QStringLiteral("Rotate 180"));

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
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            QVERIFY2(names.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(it.value(), all.value(it.key()));
        }
    }

    void write_reports_the_tools_errors()
    {
        QVERIFY(!exiftool::write_tags(dir.filePath(QStringLiteral("missing.jpg")),
                                      {{QStringLiteral("Rating"), QStringLiteral("1")}}));
        // Nothing to write is not an error.
        QVERIFY(exiftool::write_tags(jpeg, {}));
    }

    void unsafe_arguments_are_refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        const QString evil = QStringLiteral("EVIL");
        QTest::newRow("value with LF options") << QString() << QStringLiteral("Description")
                                               << QStringLiteral("x\n-o\n%1").arg(evil);
        QTest::newRow("value with CR") << QString() << QStringLiteral("Description") << QStringLiteral("x\r-o");
        QTest::newRow("value with control char") << QString() << QStringLiteral("Description")
                                                 << QStringLiteral("x\x01y");
        QTest::newRow("name with space") << QString() << QStringLiteral("Desc ription") << QStringLiteral("x");
        QTest::newRow("name with =") << QString() << QStringLiteral("Description=y") << QStringLiteral("x");
        QTest::newRow("name with LF") << QString() << QStringLiteral("Rating\n-o") << QStringLiteral("1");
        QTest::newRow("name ending in LF") << QString() << QStringLiteral("Rating\n") << QStringLiteral("1");
        QTest::newRow("name copying a file") << QString() << QStringLiteral("Description<") << QStringLiteral("x");
        QTest::newRow("empty name") << QString() << QString() << QStringLiteral("x");
        QTest::newRow("path with LF") << QStringLiteral("phötö 1.jpg\n-o\nEVIL") << QStringLiteral("Rating")
                                      << QStringLiteral("1");
        QTest::newRow("empty path") << QStringLiteral("<empty>") << QStringLiteral("Rating") << QStringLiteral("1");
        QTest::newRow("folder path") << QStringLiteral(".") << QStringLiteral("Rating") << QStringLiteral("1");
    }

    void unsafe_arguments_are_refused()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, value);
        const QString evil = dir.filePath(QStringLiteral("EVIL"));
        path = path.isEmpty() ? jpeg : path == QLatin1String("<empty>") ? QString() : dir.filePath(path);
        path.replace(QLatin1String("EVIL"), evil);
        value.replace(QLatin1String("EVIL"), evil);
        const QByteArray original = [&] {
            QFile file(jpeg);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        QVERIFY(!exiftool::write_tags(path, {{name, value}}));
        QVERIFY(!exiftool::write_tags_async(path, {{name, value}}));
        QVERIFY(exiftool::read_specific_tags(path, {name}).isEmpty());
        QVERIFY(!QFile::exists(evil));
        QFile file(jpeg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original);
    }

    void read_request_never_becomes_an_option()
    {
        // "-o <path>" would copy the image; as a tag request it is just unknown.
        QVERIFY(exiftool::write_tags(jpeg, {{QStringLiteral("XMP-dc:Description"), QStringLiteral("kept")}}));
        const exif_tag_map tags = exiftool::read_specific_tags(
            jpeg, {QStringLiteral("o"), QStringLiteral("execute"), QStringLiteral("Description")});
        QCOMPARE(tags, (exif_tag_map{{QStringLiteral("Description"), QStringLiteral("kept")}}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("phötö 1.jpg")});
    }

    void output_lines_parse_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("keep_bare_lines");
        QTest::addColumn<exif_tag_map>("expected");
        const QString json = QStringLiteral(R"({"prompt":"a = b","seed":1})");
        for (const bool keep : {false, true}) {
            const QByteArray suffix = keep ? " (specific)" : " (all)";
            QTest::newRow("json value with =" + suffix) << QByteArray("-Description=" + json.toUtf8() + "\n") << keep
                                                        << exif_tag_map{{QStringLiteral("Description"), json}};
            QTest::newRow("empty value" + suffix) << QByteArray("-Comment=\n") << keep
                                                  << exif_tag_map{{QStringLiteral("Comment"), QString()}};
            QTest::newRow("later duplicate wins" + suffix)
                << QByteArray("-Rating=1\n\n-Rating= 5 \n") << keep
                << exif_tag_map{{QStringLiteral("Rating"), QStringLiteral("5")}};
        }
        QTest::newRow("bare line skipped") << QByteArray("    1 image files read\n-A=b\n") << false
                                           << exif_tag_map{{QStringLiteral("A"), QStringLiteral("b")}};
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

    void file_system_tags_of_a_file_are_never_written_back()
    {
        // Properties of a foreign XMP namespace come out under their bare
        // names, in any case; written back, the tool would act on them.
        const QString target = dir.filePath(QStringLiteral("planted"));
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
        QVERIFY(exif_fixture::run_exiftool(
            {QStringLiteral("-overwrite_original"), QStringLiteral("-xmp<=") + xmp.fileName(), jpeg}));
        const exif_tag_map read = exiftool::read_tags(jpeg);
        QCOMPARE(read.value(QStringLiteral("Hardlink")), target + QStringLiteral(".hard"));

        const exif_tag_map kept = exiftool::remove_nonwriteable_tags(read, false);
        for (const char* name : {"Hardlink", "SymLink", "GeoTag", "Filename", "Directory"})
            QVERIFY2(!kept.contains(QString::fromLatin1(name)), name);
        QVERIFY(exiftool::write_tags(jpeg, kept));
        QVERIFY(QFile::exists(jpeg));
        QVERIFY(QDir(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
        for (const char* suffix : {".hard", ".sym"})
            QVERIFY2(!QFileInfo::exists(target + QLatin1String(suffix)), suffix);

        const exif_tag_map spelled{{QStringLiteral("System:FileName"), QStringLiteral("x.jpg")},
                                   {QStringLiteral("FILEMODIFYDATE"), QStringLiteral("2000:01:01 00:00:00")},
                                   {QStringLiteral("Rating"), QStringLiteral("1")}};
        QCOMPARE(exiftool::remove_nonwriteable_tags(spelled, false).keys(), QStringList{QStringLiteral("Rating")});
    }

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
        tags.insert(QStringLiteral("Orientation#"), QStringLiteral("3"));
        const exif_tag_map kept = exiftool::remove_nonwriteable_tags(tags, false);
        QVERIFY(!kept.contains(QStringLiteral("ZzRemark")));
        QVERIFY(exiftool::write_tags(jpeg, kept));
        QCOMPARE(exiftool::read_tags(jpeg).value(QStringLiteral("Orientation")), QStringLiteral("Rotate 180"));
    }

    void forbidden_list_comes_from_the_tool()
    {
        const QStringList& forbidden = vel::exiftool_data::forbidden_tags();
        QVERIFY(forbidden.size() > 5000);
        QCOMPARE(forbidden.first(), QStringLiteral("A100DataOffset"));
        for (qsizetype i = 1; i < forbidden.size(); ++i)
            QVERIFY2(forbidden[i - 1] < forbidden[i], qPrintable(forbidden[i]));
        for (const char* name : {"FileSize", "FileType", "ExifToolVersion", "Megapixels", "ImageSize", "iTunesU"})
            QVERIFY2(forbidden.contains(QString::fromLatin1(name)), name);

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
        exiftool::install_metadata_bridge();
        QVERIFY(vel::metadata_write_tags(jpeg, {{QStringLiteral("Rating"), QStringLiteral("2")}}));
        const exif_tag_map tags = vel::metadata_read_tags(jpeg);
        QCOMPARE(tags.value(QStringLiteral("Rating")), QStringLiteral("2"));
        QVERIFY(!vel::metadata_remove_nonwriteable_tags(tags, false).contains(QStringLiteral("FileSize")));
    }
};

BL_TEST_GUILESS_MAIN(test_exiftool_tags)
#include "test_exiftool_tags.moc"
