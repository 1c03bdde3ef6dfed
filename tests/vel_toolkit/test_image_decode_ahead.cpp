/*
 * Loads a picture twice, once with pixels decoded ahead from bytes in memory and once entirely
 * from disk, and requires both images to agree. Each row builds a source file, reads its bytes,
 * copies the file and adds a description to the copy, so bytes and copy hold the same pixels but
 * different metadata. The decode-ahead object gets the bytes and the copy's path, and the first
 * image takes its pixels from that object. The metadata bridge is installed once, before the first
 * row. A last test drops decodes that no image takes.
 */
#include "bl_test_main.h"

#include "bridges/exiftool.h"
#include "image_test_files.h"
#include "vel/image/image_decode_ahead.h"
#include "vel/image/image_thread_registry.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/metadata_bridge.h"
#include "vel/system/monitor_profile_helper.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <FreeImage.h>

using namespace image_test_files;

namespace {

// Every byte of every row, as the image keeps them.
QByteArray pixel_bytes(const vel::image_unified<vel::image_freeimage>& image)
{
    QByteArray bytes;
    // Only width times bytes per pixel is taken from each row, so padding at a row's end, which
    // holds no picture, can't make two equal images differ.
    const int row = image.width() * image.bytes_per_pixel();
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.data_row(y)), row);
    return bytes;
}

// The tags without those that change with every read of the file.
vel::exif_tag_map stable_tags(vel::exif_tag_map tags)
{
    tags.remove(QStringLiteral("FileAccessDate"));
    tags.remove(QStringLiteral("FileInodeChangeDate"));
    return tags;
}

// An unreadable file gives an empty array, the same as an empty file, so the caller has to check
// for emptiness.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A file written from bytes and then loaded with the pixels decoded from those
// bytes meanwhile is the same picture as the file loaded from disk.
class test_image_decode_ahead : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        vel::exiftool::install_metadata_bridge();
    }

    void cleanupTestCase() { vel::exiftool::shutdown(false); }

    void same_picture_as_the_written_file_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("exif");
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<bool>("bytes_decode");
        QTest::newRow("PNG with alpha") << "alpha.png" << QStringList() << QByteArray() << true;
        QTest::newRow("JPEG turned by its tags") << "turned.jpg" << QStringList{"-n", "-Orientation=6"}
                                                 << QByteArray() << true;
        QTest::newRow("JPEG with a D65 profile, converted") << "d65.jpg" << QStringList() << d65_header_profile()
                                                           << true;
        QTest::newRow("16-bit TIFF") << "deep.tif" << QStringList() << QByteArray() << true;
        // The decoder gets a short text instead of this file's bytes, while the file at the path
        // stays sound; the load has to succeed from the file alone.
        QTest::newRow("bytes that do not decode: the file's own decode") << "damaged.png" << QStringList()
                                                                          << QByteArray() << false;
    }

    void same_picture_as_the_written_file()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, exif);
        QFETCH(QByteArray, icc);
        QFETCH(bool, bytes_decode);
        const QString source = dir.filePath("source-" + name);
        // The branch follows from what the row needs: 16 bits a channel, an embedded profile, or a
        // picture Qt can write itself. The damaged.png row takes the last branch too, so its file
        // is a valid PNG.
        if (name.endsWith(".tif")) {
            FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGB16, 5, 3);
            for (unsigned y = 0; y < 3; ++y) {
                auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, int(y)));
                // The largest values, 4 * 9000 = 36000 and 2 * 20000 = 40000, fit a 16-bit
                // channel, so nothing wraps.
                for (unsigned x = 0; x < 5; ++x)
                    row[x] = FIRGB16{WORD(x * 9000), WORD(y * 20000), 1234};
            }
            QVERIFY(write_bitmap(bitmap, source, FIF_TIFF, 0));
            FreeImage_Unload(bitmap);
        } else if (!icc.isEmpty()) {
            FIBITMAP* bitmap = FreeImage_Allocate(6, 4, 24);
            for (unsigned y = 0; y < 4; ++y) {
                BYTE* row = FreeImage_GetScanLine(bitmap, int(y));
                for (unsigned x = 0; x < 6 * 3; ++x)
                    row[x] = BYTE(x * 13 + y * 50);
            }
            QVERIFY(write_bitmap(bitmap, source, FIF_JPEG, JPEG_QUALITYSUPERB, icc));
            FreeImage_Unload(bitmap);
        } else {
            QImage picture = quadrants(64, 32).convertToFormat(QImage::Format_ARGB32);
            picture.setPixel(3, 3, qRgba(10, 20, 30, 0));
            // Half transparent, next to a fully transparent pixel that still has a colour: the PNG
            // row thereby compares alpha as well. JPEG has no alpha to keep.
            picture.setPixel(40, 5, qRgba(200, 100, 50, 128));
            QVERIFY(picture.save(source, name.endsWith(".jpg") ? "JPEG" : "PNG", 90));
        }
        if (!exif.isEmpty()) {
            bool ok = false;
            exiftool(QStringList{"-overwrite_original"} + exif + QStringList{source}, &ok);
            QVERIFY(ok);
        }
        // Read after the row's tags went in and before the description does, so an orientation tag
        // is present both in these bytes and in the copy.
        const QByteArray bytes = read_file(source);
        QVERIFY(!bytes.isEmpty());

        // As the window saves a result: the bytes, then the description through ExifTool.
        const QString path = dir.filePath(name);
        QVERIFY(QFile::copy(source, path));
        QVERIFY(vel::metadata_write_tags(path, {{QStringLiteral("XMP-dc:Description"), QStringLiteral("{\"prompt\":\"a\"}")}}));

        vel::image_decode_ahead ahead(bytes_decode ? bytes : QByteArray("not a picture"), path);
        vel::image_unified<vel::image_freeimage> from_ahead;
        QVERIFY(from_ahead.load_decoded_ahead(path, ahead));
        vel::image_unified<vel::image_freeimage> from_file;
        QVERIFY(from_file.load(path, false, false, true));

        QCOMPARE(QSize(from_ahead.width(), from_ahead.height()), QSize(from_file.width(), from_file.height()));
        QCOMPARE(from_ahead.bytes_per_pixel(), from_file.bytes_per_pixel());
        QCOMPARE(FreeImage_GetImageType(from_ahead.bitmap), FreeImage_GetImageType(from_file.bitmap));
        QVERIFY(pixel_bytes(from_ahead) == pixel_bytes(from_file));
        QCOMPARE(stable_tags(from_ahead.exif_tags), stable_tags(from_file.exif_tags));
        QCOMPARE(vel::monitor_profile_helper::get_profile_description(static_cast<cmsHPROFILE>(from_ahead.profile)),
                 vel::monitor_profile_helper::get_profile_description(static_cast<cmsHPROFILE>(from_file.profile)));
        QCOMPARE(from_ahead.is_jpeg, from_file.is_jpeg);
        QCOMPARE(from_ahead.is_tiff, from_file.is_tiff);
        // The pixels pass over once.
        QCOMPARE(ahead.take(), static_cast<FIBITMAP*>(nullptr));
    }

    void an_untaken_decode_is_freed()
    {
        // The sanitizer's leak report is the check: each decode outlives its owner.
        const QByteArray bytes = [] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            quadrants(300, 200).save(&buffer, "PNG");
            return png;
        }();
        // The object is a temporary that dies at the end of its own statement, so nobody takes its
        // pixels. The path names a file that is never written, so only the bytes can supply a
        // picture.
        for (int i = 0; i < 3; ++i)
            vel::image_decode_ahead(bytes, dir.filePath("never-loaded.png"));
        vel::image_thread_registry::stop_all();
    }
};

BL_TEST_GUILESS_MAIN(test_image_decode_ahead)
#include "test_image_decode_ahead.moc"
