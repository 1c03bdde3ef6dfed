/*
 * Saves small images through FreeImage into temporary folders and checks what ends up on disk:
 * pixels, tags, permissions and names. The first tests pin down how a quality becomes encoder
 * flags and how a format is picked, and the later ones run whole saves. A typical failure test
 * writes a good file, keeps its bytes, provokes a failing save over it and then expects the same
 * bytes and no extra file in the folder. Tags are read back through exiftool, whose bridge is
 * installed before the first test and shut down after the last.
 */
#include "bl_test_main.h"
#include "test_files.h"

#include "bridges/exiftool.h"
#include "file_size_limit.h"
#include "image_test_files.h"
#include "image_test_helpers.h"
#include "vel/image/freeimage_writer.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/save_libraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <FreeImage.h>

#include <unistd.h>

using namespace image_test_files;

namespace {

constexpr auto freeimage = vel::save_libraries::freeimage;

// 6 × 4, 32 bits, half-transparent; top row red, the rest blue.
vel::image_unified<vel::image_freeimage> translucent_image()
{
    bl::test::pixel_rows rows;
    for (int y = 0; y < 4; ++y)
        rows.append(QList<std::uint32_t>(6, y == 0 ? 0x80FF0000u : 0x800000FFu));
    return bl::test::freeimage_from(rows);
}

QStringList entries(const QString& folder)
{
    // Hidden files are listed too, so a temporary file left behind under a dotted name makes the
    // comparison fail.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Images into JPEG, PNG and TIFF files with their tags, and never at the cost
// of an existing file.
class test_image_saving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }
    void cleanupTestCase() { vel::exiftool::shutdown(false); }

    void encoder_flags_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("flags");
        // The low byte carries the JPEG quality: 85 is 0x55 and 100 is 0x64. A quality of -1 gives
        // 100, 250 is cut to 100 and -5 is raised to 0.
        QTest::newRow("JPEG -1") << int(FIF_JPEG) << -1 << 0x8064;
        QTest::newRow("JPEG 85") << int(FIF_JPEG) << 85 << 0x8055;
        QTest::newRow("JPEG 100") << int(FIF_JPEG) << 100 << 0x8064;
        QTest::newRow("JPEG 250") << int(FIF_JPEG) << 250 << 0x8064;
        QTest::newRow("JPEG -5") << int(FIF_JPEG) << -5 << 0x8000;
        // The PNG rows fit a tenth of the quality, capped at 9: 10 gives 1, 95 gives 9 and 100
        // still gives 9. Below 10 the result is 0x100, except for -1, which gives 1.
        QTest::newRow("PNG -1") << int(FIF_PNG) << -1 << 1;
        QTest::newRow("PNG -5") << int(FIF_PNG) << -5 << 0x100;
        QTest::newRow("PNG 5") << int(FIF_PNG) << 5 << 0x100;
        QTest::newRow("PNG 10") << int(FIF_PNG) << 10 << 1;
        QTest::newRow("PNG 95") << int(FIF_PNG) << 95 << 9;
        QTest::newRow("PNG 100") << int(FIF_PNG) << 100 << 9;
        QTest::newRow("TIFF is always LZW") << int(FIF_TIFF) << 30 << 0x4000;
        QTest::newRow("other formats") << int(FIF_BMP) << 85 << 0;
    }

    void encoder_flags()
    {
        QFETCH(int, format);
        QFETCH(int, quality);
        QFETCH(int, flags);
        QCOMPARE(vel::freeimage_save_flags(format, quality), flags);
    }

    void format_choice_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("fif");
        QTest::newRow("from the suffix") << "/x/a.tif" << "" << int(FIF_TIFF);
        // A known format text wins over the suffix, in either letter case. The suffix counts when
        // the text is of no use, and with neither the answer is FIF_UNKNOWN.
        QTest::newRow("jpg text") << "/x/a.png" << "jpg" << int(FIF_JPEG);
        QTest::newRow("JPG text") << "/x/a.png" << "JPG" << int(FIF_JPEG);
        QTest::newRow("unknown text falls back to the suffix") << "/x/a.png" << "nonsense" << int(FIF_PNG);
        QTest::newRow("neither") << "/x/a" << "" << int(FIF_UNKNOWN);
    }

    void format_choice()
    {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QFETCH(int, fif);
        QCOMPARE(vel::freeimage_save_format(path, format), fif);
    }

    void alpha_image_to_jpeg()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("out.jpg");
        vel::image_unified<vel::image_freeimage> image = translucent_image();
        image.exif_tags.insert("Orientation", "Rotate 90 CW");
        // A wrong width on purpose: the file must carry the real 6, not this copied value.
        image.exif_tags.insert("ExifImageWidth", "999");
        const bl::test::pixel_rows before = bl::test::pixels_of(image);
        // After the library come three switches: copy the tags, reset the orientation, skip
        // metadata altogether.
        QVERIFY(image.save(file, 85, freeimage, true, true, false));

        // The image in memory is untouched: alpha, depth and row order.
        QCOMPARE(image.bytes_per_pixel(), 4);
        QCOMPARE(bl::test::pixels_of(image), before);

        FIBITMAP* written = FreeImage_Load(FIF_JPEG, QFile::encodeName(file).constData(), 0);
        QVERIFY(written);
        QCOMPARE(FreeImage_GetBPP(written), 24u);
        RGBQUAD top{};
        FreeImage_GetPixelColor(written, 0, FreeImage_GetHeight(written) - 1, &top); // bottom-up rows
        FreeImage_Unload(written);
        // JPEG is lossy, hence limits instead of exact values. They still tell the cases apart: a
        // flipped image would be blue here, red blended with black would drop to about 128, and
        // red blended with white would raise blue to about 127.
        QVERIFY(top.rgbRed > 200 && top.rgbBlue < 60);

        QCOMPARE(exiftool_number(file, "Orientation"), QString("1"));
        QCOMPARE(exiftool_number(file, "ExifImageWidth"), QString("6"));
        QCOMPARE(exiftool_number(file, "ExifImageHeight"), QString("4"));
        QCOMPARE(entries(dir.path()), QStringList{"out.jpg"});
    }

    void which_tags_are_written_data()
    {
        QTest::addColumn<bool>("copy_tags");
        QTest::addColumn<bool>("reset_orientation");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("orientation");
        QTest::newRow("copied and reset") << true << true << "Ada Example" << "1";
        // Exiftool's number for "Rotate 180" is 3, and 1 is the normal orientation that a reset
        // writes.
        QTest::newRow("copied, orientation kept") << true << false << "Ada Example" << "3";
        QTest::newRow("only the size") << false << false << "" << "";
    }

    void which_tags_are_written()
    {
        QFETCH(bool, copy_tags);
        QFETCH(bool, reset_orientation);
        QFETCH(QString, artist);
        QFETCH(QString, orientation);
        QTemporaryDir dir;
        const QString file = dir.filePath("tags.jpg");
        vel::image_unified<vel::image_freeimage> image = translucent_image();
        image.exif_tags.insert("Artist", "Ada Example");
        image.exif_tags.insert("Orientation", "Rotate 180");
        // Exiftool renames a file when this tag is written to it, so the tag must be held back.
        // The folder listing at the end would show the new name.
        image.exif_tags.insert("FileName", "elsewhere.tif");
        QVERIFY(image.save(file, 85, freeimage, copy_tags, reset_orientation, false));
        QCOMPARE(exiftool_text(file, "Artist"), artist);
        QCOMPARE(exiftool_number(file, "Orientation"), orientation);
        // The size is written in all three rows, even when neither copying nor resetting is asked
        // for.
        QCOMPARE(exiftool_number(file, "ExifImageWidth"), QString("6"));
        QCOMPARE(entries(dir.path()), QStringList{"tags.jpg"});
    }

    void skip_metadata_writes_pixels_only()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("bare.png");
        // Skipping metadata overrules the two switches before it, which are both on here.
        QVERIFY(translucent_image().save(file, -1, freeimage, true, true, true));
        QCOMPARE(exiftool_number(file, "ExifImageWidth"), QString());
        vel::image_unified<vel::image_freeimage> back(file, false, false, true);
        // PNG loses nothing, so the pixels must come back exactly, half-transparent alpha
        // included.
        QCOMPARE(bl::test::pixels_of(back), bl::test::pixels_of(translucent_image()));
    }

    void empty_image_creates_no_file()
    {
        QTemporaryDir dir;
        const vel::image_unified<vel::image_freeimage> empty;
        QVERIFY(!empty.save(dir.filePath("none.jpg"), 85, freeimage, true, true, false));
        // Naming the base class reaches its own save directly, so both levels are shown to refuse
        // an empty image before a file is made.
        QVERIFY(!empty.image_freeimage::save(dir.filePath("none.png"), -1, freeimage, QString()));
        QVERIFY(entries(dir.path()).isEmpty());
    }

    void failed_write_keeps_the_old_file()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("keep.jpg");
        QVERIFY(translucent_image().save(file, 85, freeimage, true, true, false));
        const QByteArray old = bl::test::file_bytes(file);
        // GIF cannot take this image's depth: the encoder fails after the
        // temporary file was made.
        QVERIFY(!translucent_image().save(file, "GIF", -1, freeimage, true, true, false));
        QCOMPARE(bl::test::file_bytes(file), old);
        QCOMPARE(entries(dir.path()), QStringList{"keep.jpg"});
    }

    // A disk that fills up mid-write (here a file-size limit): the save fails
    // and the old file stays, for every format the encoder writes.
    void full_disk_keeps_the_old_file_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "old.png";
        QTest::newRow("jpeg") << "old.jpg";
        QTest::newRow("tiff") << "old.tif";
    }
    void full_disk_keeps_the_old_file()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(translucent_image().save(file, -1, freeimage, false, false, true));
        const QByteArray old = bl::test::file_bytes(file);
        bl::test::pixel_rows rows;
        // 300 × 300 pixels of 4 bytes are 360000 raw bytes against a limit of 4096. The product
        // wraps at 32 bits and the shift by 8 leaves 24 of them, so the scattered colours never
        // touch the opaque alpha byte.
        for (int y = 0; y < 300; ++y) {
            QList<std::uint32_t> row;
            for (int x = 0; x < 300; ++x)
                row.append(0xFF000000u | std::uint32_t((x * 7919 + y * 104729) * 2654435761u >> 8));
            rows.append(row);
        }
        const auto noise = bl::test::freeimage_from(rows);
        bool saved = true;
        {
            // The block confines the limit to this one save, so the checks and the reading back
            // run after it has ended.
            bl::test::file_size_limit limit(4096);
            saved = noise.save(file, 100, freeimage, false, false, true);
        }
        QVERIFY(!saved);
        QCOMPARE(bl::test::file_bytes(file), old);
        QCOMPARE(entries(dir.path()), QStringList{name});
    }

    void read_only_folder_keeps_the_old_file()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("old.png");
        QVERIFY(translucent_image().save(file, -1, freeimage, false, false, true));
        const QByteArray old = bl::test::file_bytes(file);
        // Replacing a file through a temporary needs write access to the folder, not just to the
        // file, so taking that away makes the save fail.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Root ignores permission bits; the immutable attribute stops it too.
        const bool root = geteuid() == 0;
        if (root)
            QProcess::execute("chattr", {"+i", dir.path()});
        // Tries to create a file to learn whether the folder really refuses writes. If it can be
        // created, nothing was proved and the test is skipped further down.
        const bool read_only = !QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
        bool saved = true;
        if (read_only) {
            vel::image_unified<vel::image_freeimage> other(3, 3, true);
            saved = other.save(file, -1, freeimage, true, true, false);
        }
        // Everything is undone before the first check, because a failing check or a skip returns
        // at once and would leave a folder that cannot be deleted. The immutable attribute goes
        // first, as it also blocks the change of permissions.
        if (root)
            QProcess::execute("chattr", {"-i", dir.path()});
        QFile::remove(dir.filePath("probe"));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!read_only)
            QSKIP("cannot make a folder read-only here");
        QVERIFY(!saved);
        QCOMPARE(bl::test::file_bytes(file), old);
        QCOMPARE(entries(dir.path()), QStringList{"old.png"});
    }

    void name_at_the_length_limit()
    {
        QTemporaryDir dir;
        const QString name = QString(250, QLatin1Char('n')) + ".png"; // 254 bytes: the temporary must be shorter
        // Common Linux file systems allow 255 bytes for a name, so a temporary named by adding two
        // or more characters to this one could not be created.
        QVERIFY(translucent_image().save(dir.filePath(name), -1, freeimage, true, true, false));
        QCOMPARE(entries(dir.path()), QStringList{name});
    }

    void replacing_keeps_permissions_and_name()
    {
        QTemporaryDir dir;
        // The accented letters are given as UTF-8 bytes; the name has to survive both the encoder
        // and the tag writing.
        const QString file = dir.filePath(QString::fromUtf8("r\xC3\xA9sum\xC3\xA9.tif"));
        QVERIFY(translucent_image().save(file, -1, freeimage, false, false, true));
        // This is mode 0640. A newly created file under the usual umask of 022 would get 0644, so
        // a lost mode shows up as an extra read right for others.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        vel::image_unified<vel::image_freeimage> bigger(9, 5, true);
        QVERIFY(bigger.save(file, -1, freeimage, true, true, false));
        QCOMPARE(entries(dir.path()), QStringList{QString::fromUtf8("r\xC3\xA9sum\xC3\xA9.tif")});
        // QFile::permissions also reports the current user's own rights as separate bits. The mask
        // drops those and keeps read and write for owner, group and others, so added rights are
        // noticed as well as missing ones.
        const QFileDevice::Permissions rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
            | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(file) & rw, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        vel::image_unified<vel::image_freeimage> back(file, false, false, true);
        QCOMPARE(back.width(), 9);
        QCOMPARE(back.exif_tags.value("ExifImageWidth"), QString("9"));
    }

    void saving_through_a_link_replaces_the_linked_file()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("photos"));
        const QString real = dir.filePath("photos/real.png");
        const QString link = dir.filePath("link.png");
        QVERIFY(translucent_image().save(real, -1, freeimage, false, false, true));
        // The link's target is relative, so it has to be resolved from the link's folder and not
        // from the working directory.
        QVERIFY(QFile::link("photos/real.png", link));
        vel::image_unified<vel::image_freeimage> bigger(9, 5, true);
        QVERIFY(bigger.save(link, -1, freeimage, true, true, false));
        // Renaming a finished file onto the link's path would put a plain file in its place and
        // leave the linked picture at its old width of 6.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(entries(dir.path() + "/photos"), QStringList{"real.png"});
        QCOMPARE(vel::image_unified<vel::image_freeimage>(real, false, false, true).width(), 9);
    }
};

BL_TEST_GUILESS_MAIN(test_image_saving)
#include "test_image_saving.moc"
