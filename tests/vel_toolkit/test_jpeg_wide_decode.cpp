/*
 * Checks the direct 32-bit decode of colour JPEGs against FreeImage's own. Files are written into
 * a temporary directory while the data functions run, through FreeImage or directly through
 * libjpeg for colour spaces stored as given. For files the wide decoder accepts, pixels, tags,
 * resolution and profile must equal FreeImage's accurate decode; for the others it must return
 * null, and a normal load must then give FreeImage's result. The count of held pixel memory is
 * watched as well, so that bitmaps declined or replaced by a turn do not pile up.
 */
#include "bl_test_main.h"

#include "image_test_files.h"
#include "image_test_helpers.h"
#include "vel/image/adobe_rgb_profile.h"
#include "vel/image/freeimage_pixel_memory.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/jpeg_wide_decode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// Every metadata model's tags as text, and the resolution and profile.
QStringList properties_of(FIBITMAP* bitmap)
{
    // The result is compared as a list, so the order of the tags counts as well as their content.
    QStringList found;
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
        FITAG* tag = nullptr;
        FIMETADATA* walk = FreeImage_FindFirstMetadata(FREE_IMAGE_MDMODEL(model), bitmap, &tag);
        // A model without tags gives no search handle, so there is nothing to read or close.
        if (!walk)
            continue;
        // The search has already delivered its first tag, so the body runs before asking for the
        // next one.
        do
            found << QStringLiteral("%1 %2 %3 %4")
                         .arg(model)
                         .arg(QString::fromLatin1(FreeImage_GetTagKey(tag)))
                         .arg(FreeImage_GetTagLength(tag))
                         .arg(QString::fromLatin1(FreeImage_TagToString(FREE_IMAGE_MDMODEL(model), tag)));
        while (FreeImage_FindNextMetadata(walk, &tag));
        FreeImage_FindCloseMetadata(walk);
    }
    found << QStringLiteral("dpm %1 %2").arg(FreeImage_GetDotsPerMeterX(bitmap)).arg(FreeImage_GetDotsPerMeterY(bitmap));
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap);
    // This entry is added with or without a profile, so a missing profile on one side shows as an
    // empty one and the lists stay comparable.
    found << QStringLiteral("icc %1 %2")
                 .arg(icc ? icc->flags : 0)
                 .arg(icc && icc->data ? QString::fromLatin1(QByteArray(static_cast<const char*>(icc->data),
                                                                        qsizetype(icc->size)).toHex())
                                       : QString());
    return found;
}

// The rows of a 32-bit bitmap, top-down when it keeps them so.
QByteArray rows_of(FIBITMAP* bitmap, bool top_down)
{
    QByteArray bytes;
    const int h = int(FreeImage_GetHeight(bitmap));
    for (int y = 0; y < h; ++y)
        bytes.append(reinterpret_cast<const char*>(FreeImage_GetScanLine(bitmap, top_down ? y : h - 1 - y)),
                     qsizetype(FreeImage_GetWidth(bitmap)) * 4);
    return bytes;
}

// A JPEG of `components` channels stored in `stored` (RGB kept as RGB, or CMYK).
bool write_jpeg(const QString& file, int w, int h, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored)
{
    std::FILE* out = std::fopen(QFile::encodeName(file).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before the compressor is created, as creating it can
    // already report errors. The standard handler ends the program on a fatal one.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = input;
    // The defaults depend on the input colour space, so that is set first. They also choose a
    // stored colour space, YCbCr for RGB input, so the wanted one has to be set after them.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(w) * std::size_t(components));
    for (int y = 0; y < h; ++y) {
        // A slanted ramp that wraps at 256, with some bits flipped in alternate bands of seven
        // rows: rows 0 to 6 are plain, 7 to 13 flipped.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE((int(i) * 5 + y * 9) ^ (y / 7 % 2 ? 0x33 : 0));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out what the compressor still holds, so it has to come before the file is
    // closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes the last bytes, so its result also tells whether they reached the file.
    return std::fclose(out) == 0;
}

} // namespace

// The view's decode of a colour JPEG straight into 32 bits gives what
// FreeImage's accurate decode widened gives, and leaves every other file to it.
class test_jpeg_wide_decode : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Shading with fine detail and hard edges, 48 by 96 dpi.
    QString photo(const QString& name, int w, int h, int flags, const QByteArray& icc = {}, int bpp = 24)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(w, h, bpp);
        if (bpp == 8) {
            // An 8-bit bitmap has a palette. An even ramp from black to white makes it a greyscale
            // picture, which is saved as a JPEG with one channel.
            RGBQUAD* palette = FreeImage_GetPalette(bitmap);
            for (int i = 0; i < 256; ++i)
                palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
        }
        for (int y = 0; y < h; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap, y);
            // x counts bytes and not pixels, so the three channels of a pixel differ. The cast
            // wraps at 256 on purpose, which adds hard edges to the shading.
            for (int x = 0; x < w * bpp / 8; ++x)
                row[x] = BYTE((x * 7 + y * 3) ^ ((x / 13 + y / 11) % 2 ? 0x5A : 0) ^ (x * y / 31));
        }
        // 1890 and 3780 dots per metre are 48 and 96 dpi; being different, they show if the two
        // are swapped.
        FreeImage_SetDotsPerMeterX(bitmap, 1890);
        FreeImage_SetDotsPerMeterY(bitmap, 3780);
        const QString file = dir.filePath(name);
        const bool written = image_test_files::write_bitmap(bitmap, file, FIF_JPEG, flags, icc);
        FreeImage_Unload(bitmap);
        return written ? file : QString();
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void same_as_freeimage_widened_data()
    {
        QTest::addColumn<QString>("file");
        const QByteArray adobe = vel::adobe_rgb_profile_bytes();
        // The files are written while the rows are set up. 333 x 171 does not fill the last 16 x
        // 16 units of 4:2:0, so the padded edges of the colour channels are decoded too.
        QTest::newRow("4:2:0, odd size, profile") << photo("420.jpg", 333, 171, 90 | JPEG_SUBSAMPLING_420, adobe);
        QTest::newRow("4:2:2") << photo("422.jpg", 200, 97, 85 | JPEG_SUBSAMPLING_422);
        QTest::newRow("4:4:4") << photo("444.jpg", 64, 64, 95 | JPEG_SUBSAMPLING_444);
        QTest::newRow("4:1:1") << photo("411.jpg", 131, 77, 75 | JPEG_SUBSAMPLING_411);
        QTest::newRow("progressive") << photo("progressive.jpg", 257, 130, 90 | JPEG_PROGRESSIVE);
        QTest::newRow("one pixel") << photo("one.jpg", 1, 1, 90);
        // Kept as RGB, the channels need no conversion from YCbCr, and the decoder must not apply
        // one.
        const QString rgb = dir.filePath("rgb.jpg");
        QVERIFY(write_jpeg(rgb, 90, 45, 3, JCS_RGB, JCS_RGB));
        QTest::newRow("stored as RGB") << rgb;
        // The tags FreeImage reads besides the pixels: EXIF, XMP, a comment, an EXIF thumbnail.
        const QString tagged = photo("tagged.jpg", 160, 120, 90, image_test_files::srgb_profile());
        bool ok = false;
        // The # writes the orientation as the bare number 6. The <= reads the thumbnail from a
        // file, here the picture itself, so a second JPEG lies within the metadata.
        image_test_files::exiftool({"-q", "-overwrite_original", "-Artist=Someone", "-Comment=a comment",
                                    "-XMP-dc:Description=a description", "-Orientation#=6", "-ThumbnailImage<=" + tagged,
                                    tagged},
                                   &ok);
        QVERIFY(ok);
        QTest::newRow("tagged") << tagged;
    }
    void same_as_freeimage_widened()
    {
        QFETCH(QString, file);
        QVERIFY(!file.isEmpty());
        // The accurate mode is the reference; the faster decode may differ in the pixel values.
        FIBITMAP* plain = FreeImage_Load(FIF_JPEG, QFile::encodeName(file).constData(), JPEG_ACCURATE);
        QVERIFY(plain);
        FIBITMAP* widened = FreeImage_ConvertTo32Bits(plain);
        FIBITMAP* wide = vel::decode_jpeg_wide(file);
        QVERIFY(wide);
        QCOMPARE(FreeImage_GetBPP(wide), 32u);
        QCOMPARE(FreeImage_GetWidth(wide), FreeImage_GetWidth(plain));
        QCOMPARE(FreeImage_GetHeight(wide), FreeImage_GetHeight(plain));
        // The wide decode keeps its rows top-down and FreeImage's bitmap bottom-up, hence the two
        // flags. The outcome is checked after the bitmaps are released, since a failing QVERIFY
        // leaves the function at once.
        const bool equal_pixels = rows_of(wide, true) == rows_of(widened, false);
        QCOMPARE(properties_of(wide), properties_of(plain));
        // The wide bitmap goes back through freeimage_pixel_memory and the two made by FreeImage
        // through FreeImage_Unload().
        vel::freeimage_pixel_memory::unload(wide);
        FreeImage_Unload(widened);
        FreeImage_Unload(plain);
        QVERIFY(equal_pixels);
    }

    // Grey, CMYK, damaged and misnamed files are FreeImage's, and load as its
    // decode makes them.
    void other_files_are_left_to_freeimage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("grey") << photo("grey.jpg", 120, 80, 90, {}, 8);
        const QString whole = photo("whole.jpg", 400, 300, 90);
        QFile source(whole);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const QString cut = dir.filePath("cut.jpg");
        QFile half(cut);
        // Half of the bytes leave a valid header with the picture data breaking off. The file is
        // closed at once so that the bytes are written before the test reads it.
        QVERIFY(half.open(QIODevice::WriteOnly) && half.write(bytes.left(bytes.size() / 2)) > 0);
        half.close();
        QTest::newRow("cut short") << cut;
        QByteArray damaged = bytes;
        for (qsizetype i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i)
            damaged[i] = char(0xFF); // markers where entropy data belongs
        const QString broken = dir.filePath("broken.jpg");
        QFile broken_file(broken);
        QVERIFY(broken_file.open(QIODevice::WriteOnly) && broken_file.write(damaged) > 0);
        broken_file.close();
        QTest::newRow("damaged") << broken;
        const QString cmyk = dir.filePath("cmyk.jpg");
        QVERIFY(write_jpeg(cmyk, 60, 40, 4, JCS_CMYK, JCS_CMYK));
        QTest::newRow("CMYK") << cmyk;
        const QString png = dir.filePath("png.jpg");
        // The format is named explicitly because QImage would otherwise go by the suffix and write
        // a JPEG.
        QVERIFY(image_test_files::quadrants(40, 30).save(png, "PNG"));
        QTest::newRow("PNG named .jpg") << png;
    }
    void other_files_are_left_to_freeimage()
    {
        QFETCH(QString, file);
        QVERIFY(!file.isEmpty());
        QVERIFY(!vel::decode_jpeg_wide(file));
        // Declining a file, even after decoding part of it, must leave no pixel memory held. The
        // comparison with 0 also requires that the tests before have released theirs.
        QCOMPARE(vel::freeimage_pixel_memory::held_count(), 0);
        // Loading such a file gives what FreeImage's decode gives.
        bl::test::orientation_tags tags("");
        vel::image_unified<vel::image_freeimage> loaded;
        // The result is not checked here, because a damaged file may fail to load. What counts is
        // that both ways succeed or fail together.
        loaded.load(file, false, false, false);
        vel::image_freeimage plain(file, false, vel::exif_tag_map{});
        QCOMPARE(bool(loaded), bool(plain));
        if (plain) {
            QCOMPARE(loaded.width(), plain.width());
            QCOMPARE(loaded.height(), plain.height());
            // Both bitmaps are read in the same scan line order, so the comparison holds whichever
            // way up they are kept.
            QCOMPARE(rows_of(loaded.bitmap, true), rows_of(plain.bitmap, true));
        }
    }

    // A wide decode turned by its tags gives its own pixels back.
    void turned_loads_give_the_decode_back()
    {
        const QString jpeg = photo("turned.jpg", 90, 60, 90);
        // Each image is destroyed at the end of its round of the loop. The count must then be back
        // here, which shows that both the decode and its turned replacement were released.
        const int before = vel::freeimage_pixel_memory::held_count();
        for (const QString& orientation : {QStringLiteral("Rotate 90 CW"), QStringLiteral("Rotate 270 CW")}) {
            bl::test::orientation_tags tags(orientation);
            vel::image_unified<vel::image_freeimage> image;
            QVERIFY(image.load(jpeg, false, false, true));
            QCOMPARE(QSize(image.width(), image.height()), QSize(60, 90));
        }
        QCOMPARE(vel::freeimage_pixel_memory::held_count(), before);
    }

    // A JPEG loads without alpha to look for; a picture with alpha does not.
    void loads_say_whether_pixels_may_be_transparent()
    {
        const QString jpeg = photo("opaque.jpg", 50, 40, 90);
        bl::test::orientation_tags tags("");
        vel::image_unified<vel::image_freeimage> image;
        QVERIFY(image.load(jpeg, false, false, true));
        QVERIFY(image.decoded_opaque);
        // A copy has to carry the mark along, as it holds the same pixels.
        const vel::image_unified<vel::image_freeimage> copy = image;
        QVERIFY(copy.decoded_opaque);
        QImage translucent(20, 10, QImage::Format_ARGB32);
        translucent.fill(Qt::transparent);
        const QString png = dir.filePath("translucent.png");
        QVERIFY(translucent.save(png));
        // The same object is loaded again while its mark is still true, so this also shows that a
        // new load resets it.
        QVERIFY(image.load(png, false, false, true));
        QVERIFY(!image.decoded_opaque);
    }
};

BL_TEST_MAIN(test_jpeg_wide_decode)
#include "test_jpeg_wide_decode.moc"
