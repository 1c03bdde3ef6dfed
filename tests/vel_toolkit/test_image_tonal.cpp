/*
 * Checks the value-changing operations on images: gamma, black and white point adjustment,
 * filling, tinting by multiplication and colour transforms. Small pictures with known pixels go
 * in, and the results are compared with values fixed beforehand, or for the colour transform with
 * what Little CMS makes of the same bytes. Gamma, black and white points and fill run on both the
 * FreeImage-backed and the crossbreed image, so the two have to agree. Pixel sizes an operation
 * does not support must be logged or raise a toolkit assertion.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"
#include "message_log.h"

#include "vel/image/image_tint.h"
#include "vel/image/image_unified_simple.h"
#include "vel/core/toolkit_assert.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <cstring>

using bl::test::pixel_rows;

namespace {

// Packs v into the three colour bytes below the alpha byte, so grey(100) is 0xFF646464. v has to
// stay within 0 to 255: a larger value would spill into the next channel.
std::uint32_t grey(unsigned v, unsigned alpha = 0xFF)
{
    return (alpha << 24) | (v << 16) | (v << 8) | v;
}

// The width comes first here, but the nesting is rows of columns: h lists of w values each.
pixel_rows filled(int w, int h, std::uint32_t v)
{
    return pixel_rows(h, QList<std::uint32_t>(w, v));
}

// A w x 1 bitmap of 16-bit RGBA pixels.
vel::image_unified<vel::image_freeimage> rgba16(const QList<std::array<std::uint16_t, 4>>& pixels)
{
    // Eight bytes make one pixel, four channels of 16 bits. With a single row neither the row
    // order nor padding between rows matters, so the list's contiguous arrays can be copied in one
    // go.
    vel::image_unified<vel::image_freeimage> image;
    image.bitmap = FreeImage_AllocateT(FIT_RGBA16, int(pixels.size()), 1);
    std::memcpy(image.data_row(0), pixels.constData(), std::size_t(pixels.size()) * 8);
    return image;
}

std::array<std::uint16_t, 4> rgba16_at(const vel::image_unified<vel::image_freeimage>& image, int x)
{
    // Copying the bytes out avoids reading the row through a pointer of another type. Pixel x
    // starts at byte x * 8.
    std::array<std::uint16_t, 4> p;
    std::memcpy(p.data(), image.data_row(0) + x * 8, 8);
    return p;
}

} // namespace

// Test data columns are stored in QVariant, so a type used with addColumn() and QFETCH() has to be
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(pixel_rows)
Q_DECLARE_METATYPE(vel::pixel_argb_float)

class test_image_tonal : public QObject
{
    Q_OBJECT
private slots:
    void gamma_8bit_values_data()
    {
        QTest::addColumn<float>("g");
        QTest::addColumn<QList<unsigned>>("in");
        QTest::addColumn<QList<unsigned>>("out");
        // The expected values are 255 * (in / 255) ^ g, rounded to the nearest: 1 gives 20.54 and
        // so 21, 64 gives 136.03 and so 136. The ends 0 and 255 stay where they are.
        QTest::newRow("raw tone curve") << 0.45454544f << QList<unsigned>{0, 1, 64, 128, 200, 255}
                                        << QList<unsigned>{0, 21, 136, 186, 228, 255};
        QTest::newRow("identity") << 1.0f << QList<unsigned>{0, 1, 64, 254} << QList<unsigned>{0, 1, 64, 254};
    }
    void gamma_8bit_values()
    {
        QFETCH(float, g);
        QFETCH(QList<unsigned>, in);
        QFETCH(QList<unsigned>, out);
        QList<std::uint32_t> row, expected;
        for (int i = 0; i < in.size(); ++i) {
            // Each pixel gets its own alpha, 0x10, 0x11 and so on, so that an alpha run through
            // the curve or taken from a neighbour shows up.
            row.append(grey(in[i], 0x10 + i));
            expected.append(grey(out[i], 0x10 + i)); // alpha never changes
        }
        auto freeimage = bl::test::freeimage_from({row});
        freeimage.gamma(g);
        QCOMPARE(bl::test::pixels_of(freeimage), pixel_rows{expected});
        auto crossbreed = bl::test::crossbreed_from({row});
        crossbreed.gamma(g);
        QCOMPARE(bl::test::pixels_of(crossbreed), pixel_rows{expected});

        // A grey image has one byte per pixel, so its samples are compared as bare values without
        // the copies and alpha that grey() adds.
        QList<std::uint32_t> samples, expected_samples;
        for (int i = 0; i < in.size(); ++i) {
            samples.append(in[i]);
            expected_samples.append(out[i]);
        }
        auto grey_image = bl::test::grey_from({samples});
        grey_image.gamma(g);
        QCOMPARE(bl::test::pixels_of(grey_image), pixel_rows{expected_samples});
    }

    void gamma_16bit_values()
    {
        // The same curve over 0 to 65535: 1 gives 423.8 and so 424, 32768 gives 47823.7 and so
        // 47824. The fourth value is alpha and comes back unchanged, whether 1234 or 0.
        auto image = rgba16({{1, 32768, 65535, 1234}, {0, 1, 32768, 0}});
        image.gamma(0.45454544f);
        QCOMPARE(rgba16_at(image, 0), (std::array<std::uint16_t, 4>{424, 47824, 65535, 1234}));
        QCOMPARE(rgba16_at(image, 1), (std::array<std::uint16_t, 4>{0, 424, 47824, 0}));
    }

    void unsupported_pixel_sizes_are_reported_and_left_alone()
    {
        vel::image_unified<vel::image_freeimage> rgb;
        rgb.bitmap = FreeImage_Allocate(3, 2, 24);
        // A gamma of 0.5 would turn 77 into 140, so pixels that were processed in spite of the
        // message would differ from the copy taken before.
        std::memset(rgb.data_ptr(), 77, std::size_t(rgb.bytes_per_line()) * 2);
        const auto before = bl::test::pixels_of(rgb);
        // Just the first line of the captured log is compared; what may follow the message is left
        // open.
        QCOMPARE(bl::test::captured_log([&] { rgb.gamma(0.5f); }).split('\n').first(),
                 QByteArray("gamma does not support images with 3 bytes per pixel. Only 1, 4 or 8 bytes per "
                            "pixel are supported."));
        QCOMPARE(bl::test::pixels_of(rgb), before);

        // One byte per pixel is enough for gamma() but not for adjust_black_white(), so the list
        // of supported sizes in the message differs between the two.
        auto samples = bl::test::grey_from({{10, 20, 30}});
        QCOMPARE(bl::test::captured_log([&] { samples.adjust_black_white(0.1f); }).split('\n').first(),
                 QByteArray("adjust_black_white does not support images with 1 bytes per pixel. Only 4 or 8 "
                            "bytes per pixel are supported."));
        QCOMPARE(bl::test::pixels_of(samples), (pixel_rows{{10, 20, 30}}));
    }

    void black_white_points_data()
    {
        QTest::addColumn<pixel_rows>("source");
        QTest::addColumn<pixel_rows>("expected");
        // A picture of one value has no range to stretch. Grey 100 lands on 127, while pure white
        // and pure black keep their value.
        QTest::newRow("one grey value stretches to the middle") << filled(10, 10, grey(100)) << filled(10, 10, grey(127));
        QTest::newRow("all white stays") << filled(10, 10, grey(255)) << filled(10, 10, grey(255));
        QTest::newRow("all black stays") << filled(10, 10, grey(0)) << filled(10, 10, grey(0));
        // Adding the lists puts the rows beneath each other: five dark rows, then five bright
        // ones. The bright half has alpha 0x40, which must survive while its colour goes from 200
        // to 254.
        pixel_rows halves = filled(10, 5, grey(50)) + filled(10, 5, grey(200, 0x40));
        pixel_rows stretched = filled(10, 5, grey(0)) + filled(10, 5, grey(254, 0x40));
        QTest::newRow("half 50, half 200") << halves << stretched;
    }
    void black_white_points()
    {
        QFETCH(pixel_rows, source);
        QFETCH(pixel_rows, expected);
        // Ten rows do not divide evenly by three, so the bands differ in height. The count applies
        // until scope is destroyed at the end of the test.
        bl::test::band_count_scope scope(3);
        auto freeimage = bl::test::freeimage_from(source);
        freeimage.adjust_black_white(0.1f);
        QCOMPARE(bl::test::pixels_of(freeimage), expected);
        auto crossbreed = bl::test::crossbreed_from(source);
        crossbreed.adjust_black_white(0.1f);
        QCOMPARE(bl::test::pixels_of(crossbreed), expected);
    }

    void black_white_points_16bit()
    {
        // One row of 100 pixels, the dark ones at 0 to 49 and the bright ones at 50 to 99, so
        // reading positions 0 and 99 shows both halves.
        QList<std::array<std::uint16_t, 4>> pixels(50, {10000, 10000, 10000, 777});
        pixels += QList<std::array<std::uint16_t, 4>>(50, {40000, 40000, 40000, 777});
        auto image = rgba16(pixels);
        image.adjust_black_white(0.1f);
        QCOMPARE(rgba16_at(image, 0), (std::array<std::uint16_t, 4>{0, 0, 0, 777}));
        const auto bright = rgba16_at(image, 99);
        // The bright end may fall up to five steps short of 65535, but red and blue have to come
        // out alike.
        QVERIFY2(bright[0] >= 65530 && bright[0] == bright[2], QByteArray::number(bright[0]));
        QCOMPARE(bright[3], std::uint16_t(777));
    }

    void fill_reaches_every_row_and_column()
    {
        // Eight bands for three rows asks for more bands than there are rows. The odd widths 5 and
        // 7 leave a remainder for a fill that writes several pixels at a time.
        bl::test::band_count_scope scope(8);
        auto freeimage = bl::test::freeimage_from(filled(5, 3, grey(9)));
        freeimage.fill(0);
        QCOMPARE(bl::test::pixels_of(freeimage), filled(5, 3, 0));
        auto crossbreed = bl::test::crossbreed_from(filled(7, 3, grey(9)));
        crossbreed.fill(0x80FF0000u);
        QCOMPARE(bl::test::pixels_of(crossbreed), filled(7, 3, 0x80FF0000u));

        // A 32-bit colour does not fit one-byte samples, so fill() must raise the assertion here.
        auto samples = bl::test::grey_from({{1, 2, 3}});
        QVERIFY_THROWS_EXCEPTION(vel::toolkit_assert_failure, samples.fill(0));
    }

    void tint_multiply_data()
    {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<vel::pixel_argb_float>("factors");
        QTest::addColumn<bool>("by_colour");
        QTest::addColumn<QRgb>("expected");
        // By factors, 128 * 1.601 is 204.9 and gives 205, 128 * 0.943 gives 121 and 128 * 0.285
        // gives 36. By colour the factor is the channel over 255: 128 * 148 / 255 is 74.3 and
        // gives 74.
        QImage grey128(2, 2, QImage::Format_ARGB32);
        grey128.fill(qRgba(128, 128, 128, 255));
        QTest::newRow("factors above 1 are limited")
            << grey128 << QColor() << vel::pixel_argb_float{1.601f, 0.943f, 0.285f, 1.0f} << false << qRgba(205, 121, 36, 255);
        QTest::newRow("colour 148 grey") << grey128 << QColor(148, 148, 148) << vel::pixel_argb_float{} << true << qRgba(74, 74, 74, 255);
        // Two one-byte pixels make a row that QImage pads to four bytes, so the conversion has to
        // go by rows and not by one run of bytes.
        QImage indexed(2, 3, QImage::Format_Grayscale8);
        indexed.fill(200);
        QTest::newRow("other formats become ARGB32") << indexed << QColor(255, 255, 255, 255) << vel::pixel_argb_float{} << true
                                                     << qRgba(200, 200, 200, 255);
    }
    void tint_multiply()
    {
        QFETCH(QImage, source);
        QFETCH(QColor, colour);
        QFETCH(vel::pixel_argb_float, factors);
        QFETCH(bool, by_colour);
        QFETCH(QRgb, expected);
        // copy() duplicates the pixels. A plain assignment would share them with source, and a
        // multiplication writing into the shared buffer would go unnoticed in the last comparison.
        const QImage untouched = source.copy();
        // The operators are called by their full name because QImage and QColor are global types:
        // argument lookup for the two of them would not search the namespace vel.
        const QImage result = by_colour ? vel::operator*(source, colour) : vel::operator*(source, factors);
        QCOMPARE(result.format(), QImage::Format_ARGB32);
        QCOMPARE(result.size(), source.size());
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                QCOMPARE(result.pixel(x, y), expected);
        QCOMPARE(source, untouched);
    }

    void image_access_view()
    {
        // An image without a bitmap gives a view with null data and zero width and does not raise
        // the assertion.
        vel::image_unified<vel::image_freeimage> empty;
        const auto none = empty.to_image_access_argb32();
        QVERIFY(!none.data);
        QCOMPARE(none.width, 0);
        auto image = bl::test::freeimage_from(filled(3, 2, grey(5)));
        // The view points at the image's own first row and is no copy, so it can be used just as
        // long as the image keeps that bitmap.
        const auto view = image.to_image_access_argb32();
        QCOMPARE(static_cast<void*>(view.data), static_cast<void*>(image.data_row(0)));
        QCOMPARE(view.width, 3);
        QCOMPARE(view.height, 2);
        // 24-bit pixels cannot be seen as 32-bit ARGB, so asking for the view must raise the
        // assertion.
        vel::image_unified<vel::image_freeimage> rgb;
        rgb.bitmap = FreeImage_Allocate(3, 2, 24);
        QVERIFY_THROWS_EXCEPTION(vel::toolkit_assert_failure, rgb.to_image_access_argb32());
    }

    void colour_lookup_image_transform()
    {
        // The table starts out 16-byte aligned and filled with opaque black.
        vel::image_unified<vel::image_simple<4, unsigned char>> lookup(5, 3, true);
        QCOMPARE(reinterpret_cast<std::uintptr_t>(lookup.data) % 16, std::uintptr_t(0));
        for (int i = 0; i < lookup.count; ++i)
            QCOMPARE(reinterpret_cast<std::uint32_t*>(lookup.data)[i], 0xFF000000u);
        // Gives the colour bytes varied values that wrap at 256: byte 20 gets 260 and so 4. Each
        // fourth byte is alpha and keeps its 255.
        for (int i = 0; i < lookup.count * 4; ++i)
            if (i % 4 != 3)
                lookup.data[i] = static_cast<unsigned char>(i * 13);
        QByteArray expected(reinterpret_cast<const char*>(lookup.data), lookup.count * 4);

        // Without a transform the table must stay as it is.
        lookup.apply_icc_profile(nullptr);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(lookup.data), lookup.count * 4), expected);

        void* srgb = cmsCreate_sRGBProfile();
        void* wide = bl::test::make_wide_red_profile();
        void* t = cmsCreateTransform(srgb, TYPE_BGRA_8, wide, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
        // The reference is transformed in place, by the same transform that the table is given
        // next. Little CMS leaves the extra alpha byte alone unless asked to copy it, so the 255s
        // set before remain in the reference.
        cmsDoTransform(t, expected.data(), expected.data(), cmsUInt32Number(lookup.count));
        lookup.apply_icc_profile(t);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(lookup.data), lookup.count * 4), expected);
        cmsDeleteTransform(t);
        cmsCloseProfile(srgb);
        cmsCloseProfile(wide);
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included at the end, after the class is complete.
BL_TEST_MAIN(test_image_tonal)
#include "test_image_tonal.moc"
