/*
 * Checks cropping and colour multiplication of images against values worked out independently of
 * the library. For crops, a numbered source goes through the library copy and through a plain
 * per-pixel reference, and the two pixel grids must match; tags, the TIFF flag and the colour
 * profile have to come along as well. The colour tests fill a small image with one value, multiply
 * it and expect one value back everywhere. Each data slot feeds the test of the same name row by
 * row.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"

#include "vel/image/policy_get_safe.h"
#include "vel/core/toolkit_assert.h"

#include <FreeImage.h>
#include <lcms2.h>

using bl::test::pixel_rows;
using image_fi = vel::image_unified<vel::image_freeimage>;

namespace {

// A w x h source whose every pixel is distinct: 0xFF, row, column.
pixel_rows numbered(int w, int h)
{
    pixel_rows rows;
    for (int y = 0; y < h; ++y) {
        QList<std::uint32_t> row;
        // The column sits in the low byte and the row in the next, so column 3 of row 4 is
        // 0xFF000403. Pixels stay distinct up to 256 columns: column 256 of row 0 would equal
        // column 0 of row 1.
        for (int x = 0; x < w; ++x)
            row.append(0xFF000000u | std::uint32_t(y) << 8 | std::uint32_t(x));
        rows.append(row);
    }
    return rows;
}

image_fi crop(const image_fi& source, QRect r, std::uint32_t fill)
{
    return source.copy<image_fi, vel::policy_get_safe>(r.x(), r.y(), r.width(), r.height(), fill);
}

// The expected crop, pixel by pixel.
pixel_rows reference_crop(const pixel_rows& source, QRect r, std::uint32_t fill)
{
    const int sh = int(source.size());
    const int sw = sh ? int(source[0].size()) : 0;
    // A width or height below 1 takes the source's full extent, whatever the offset, so QRect(0,
    // 0, 0, 0) expects all 30 x 20 pixels.
    const int w = r.width() < 1 ? sw : r.width();
    const int h = r.height() < 1 ? sh : r.height();
    pixel_rows out;
    for (int y = 0; y < h; ++y) {
        QList<std::uint32_t> row;
        for (int x = 0; x < w; ++x) {
            const int sx = r.x() + x, sy = r.y() + y;
            row.append(sx >= 0 && sy >= 0 && sx < sw && sy < sh ? source[sy][sx] : fill);
        }
        out.append(row);
    }
    return out;
}

} // namespace

class test_image_crop : public QObject
{
    Q_OBJECT
private slots:
    void crop_copy_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("whole image") << QRect(0, 0, 30, 20);
        QTest::newRow("zero size means the source's") << QRect(0, 0, 0, 0);
        QTest::newRow("inside: whole rows") << QRect(3, 4, 10, 5);
        QTest::newRow("over the top-left corner") << QRect(-10, -10, 20, 20);
        QTest::newRow("over the bottom-right corner") << QRect(25, 15, 10, 10);
        QTest::newRow("wholly outside") << QRect(100, 100, 4, 3);
    }
    void crop_copy()
    {
        QFETCH(QRect, rect);
        bl::test::band_count_scope scope(4);
        const pixel_rows pixels = numbered(30, 20);
        image_fi source = bl::test::freeimage_from(pixels);
        source.exif_tags.insert("Orientation", "Horizontal (normal)");
        source.is_tiff = true;
        void* wide = bl::test::make_wide_red_profile();
        source.set_icc_profile(wide);
        // The handle is gone before the crop runs, so the profile checks below can't lean on it.
        cmsCloseProfile(wide);

        const image_fi result = crop(source, rect, 0xFF000000u);
        QCOMPARE(bl::test::pixels_of(result), reference_crop(pixels, rect, 0xFF000000u));
        QCOMPARE(bl::test::pixels_of(source), pixels);
        QVERIFY(result.is_tiff);
        QCOMPARE(result.exif_tags, source.exif_tags);
        QVERIFY(result.profile && result.transform);
        QCOMPARE(FreeImage_GetICCProfile(result.bitmap)->size, FreeImage_GetICCProfile(source.bitmap)->size);
    }

    void corner_crop_puts_the_source_bottom_right()
    {
        const pixel_rows pixels = numbered(12, 11);
        const image_fi result = crop(bl::test::freeimage_from(pixels), QRect(-10, -10, 20, 20), 0xFF000000u);
        const pixel_rows out = bl::test::pixels_of(result);
        // The source's pixel (0, 0) lands at (10, 10) and its (9, 9) at (19, 19); source columns
        // 10 and 11 and row 10 fall outside the 20 x 20 result.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(out[y][x], x < 10 || y < 10 ? 0xFF000000u : pixels[y - 10][x - 10]);
    }

    void wrong_pixel_size_fails_on_the_calling_thread()
    {
        image_fi deep;
        // With 16 bits a channel a pixel takes 8 bytes, not the 4 of the fill value. The macro
        // below catches only what is thrown on the test's own thread.
        deep.bitmap = FreeImage_AllocateT(FIT_RGBA16, 4, 4);
        QVERIFY_THROWS_EXCEPTION(vel::toolkit_assert_failure, crop(deep, QRect(0, 0, 2, 2), 0));
        // Nothing of it is read when the rectangle lies outside.
        QCOMPARE(crop(deep, QRect(10, 10, 2, 2), 7).width(), 2);
    }

    void colour_multiply_data()
    {
        QTest::addColumn<std::uint32_t>("colour");
        QTest::addColumn<std::uint32_t>("source");
        QTest::addColumn<std::uint32_t>("expected");
        QTest::newRow("white keeps the source") << 0xFFFFFFFFu << 0x80123456u << 0x80123456u;
        QTest::newRow("grey 128 halves white") << 0xFF808080u << 0xFFFFFFFFu << 0xFF808080u;
        QTest::newRow("only red survives, alpha from the source") << 0x00FF0000u << 0x7F405060u << 0x7F400000u;
        // 3 * 100 / 255 is about 1.18, which leaves 1 in each colour channel; alpha stays the
        // source's 0xFF.
        QTest::newRow("division truncates") << 0xFF030303u << 0xFF646464u << 0xFF010101u;
    }
    void colour_multiply()
    {
        QFETCH(std::uint32_t, colour);
        QFETCH(std::uint32_t, source);
        QFETCH(std::uint32_t, expected);
        auto image = bl::test::crossbreed_from(pixel_rows(3, QList<std::uint32_t>(5, source)));
        image.is_jpeg = true;
        image.exif_tags.insert("ColorSpace", "sRGB");
        const auto result = image.color_over(colour);
        QCOMPARE(bl::test::pixels_of(result), pixel_rows(3, QList<std::uint32_t>(5, expected)));
        QVERIFY(result.is_jpeg);
        QCOMPARE(result.exif_tags, image.exif_tags);
    }
};

BL_TEST_MAIN(test_image_crop)
#include "test_image_crop.moc"
