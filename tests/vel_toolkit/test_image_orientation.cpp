/*
 * Checks that correct_orientation() moves pixels to the right place for each code, on FreeImage
 * and QImage based images, and leaves tags, flags, profile and transforms alone. A hand-written
 * table on a 3 x 2 image fixes the meaning of the codes, and larger images are then compared with
 * a simple per-pixel turn. The pixel comparisons run with 1 and 8 passed to band_count_scope, so
 * the result must not depend on how the work is divided.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"

#include <FreeImage.h>
#include <lcms2.h>

using bl::test::pixel_rows;

namespace {

// The low bytes all differ, so the six pixels can still be told apart when only that byte is kept
// for the grey image.
constexpr std::uint32_t a = 0xFF0000A1, b = 0xFF0000B2, c = 0xFF0000C3, d = 0xFF0000D4, e = 0xFF0000E5,
                        f = 0xFF0000F6;

const pixel_rows source_3x2{{a, b, c}, {d, e, f}};

} // namespace

Q_DECLARE_METATYPE(pixel_rows)

class test_image_orientation : public QObject
{
    Q_OBJECT
private slots:
    void upright_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("threads");
        QTest::addColumn<pixel_rows>("expected");
        // Codes outside 1 to 8 leave the image as it is, like code 1. Codes 2 to 4 keep the size,
        // while 5 to 8 swap width and height. For code 6 the last column, c over f, becomes the
        // top row c, f; for code 8 the first column, read upwards, becomes d, a.
        const QList<std::pair<int, pixel_rows>> cases{
            {1, source_3x2},
            {0, source_3x2},
            {-1, source_3x2},
            {9, source_3x2},
            {2, {{c, b, a}, {f, e, d}}},
            {3, {{f, e, d}, {c, b, a}}},
            {4, {{d, e, f}, {a, b, c}}},
            {5, {{a, d}, {b, e}, {c, f}}},
            {6, {{c, f}, {b, e}, {a, d}}},
            {7, {{f, c}, {e, b}, {d, a}}},
            {8, {{d, a}, {e, b}, {f, c}}},
        };
        for (const int threads : {1, 8})
            for (const auto& [code, expected] : cases)
                QTest::addRow("code %d, %d threads", code, threads) << code << threads << expected;
    }
    void upright()
    {
        QFETCH(int, code);
        QFETCH(int, threads);
        QFETCH(pixel_rows, expected);
        bl::test::band_count_scope scope(threads);

        auto freeimage = bl::test::freeimage_from(source_3x2);
        // The tag names one fixed turn whatever the code is. The expected pixels follow the code
        // alone, and the text must come through unchanged.
        freeimage.exif_tags.insert("Orientation", "Rotate 270 CW");
        freeimage.is_jpeg = true;
        freeimage.correct_orientation(code, true);
        QCOMPARE(bl::test::pixels_of(freeimage), expected);
        QCOMPARE(freeimage.exif_tags.value("Orientation"), QString("Rotate 270 CW"));
        QVERIFY(freeimage.is_jpeg && !freeimage.is_tiff && !freeimage.is_raw);

        auto crossbreed = bl::test::crossbreed_from(source_3x2);
        crossbreed.exif_tags.insert("Orientation", "Mirror vertical");
        crossbreed.is_raw = true;
        crossbreed.correct_orientation(code, false);
        QCOMPARE(bl::test::pixels_of(crossbreed), expected);
        QCOMPARE(crossbreed.format(), QImage::Format_ARGB32);
        QCOMPARE(crossbreed.exif_tags.value("Orientation"), QString("Mirror vertical"));
        QVERIFY(crossbreed.is_raw && !crossbreed.is_jpeg);

        // Padded rows: an 8-bit grey bitmap 3 samples wide has 4-byte rows.
        pixel_rows grey_expected = expected;
        // Keeps the low byte, as the grey source below does, so 0xFF0000A1 is expected as 0xA1.
        for (auto& row : grey_expected)
            for (auto& v : row)
                v &= 0xFF;
        auto grey = bl::test::grey_from({{a & 0xFF, b & 0xFF, c & 0xFF}, {d & 0xFF, e & 0xFF, f & 0xFF}});
        grey.correct_orientation(code, true);
        QCOMPARE(bl::test::pixels_of(grey), grey_expected);
    }

    void single_column_turns_into_a_row()
    {
        // These are the four codes that exchange the sides, so 1 x 3 must become 3 x 1.
        for (const int code : {5, 6, 7, 8}) {
            auto image = bl::test::freeimage_from({{a}, {b}, {c}});
            image.correct_orientation(code, true);
            QCOMPARE(image.width(), 3);
            QCOMPARE(image.height(), 1);
        }
    }

    void quarter_turn_keeps_profile_and_resolution()
    {
        // A portrait photo as a JPEG would load: embedded profile, 300 by 150 dpi.
        auto photo = bl::test::freeimage_from({{a, b}, {c, d}, {e, f}});
        void* wide = bl::test::make_wide_red_profile();
        photo.set_icc_profile(wide);
        cmsCloseProfile(wide);
        photo.is_jpeg = true;
        FreeImage_SetDotsPerMeterX(photo.bitmap, 11811);
        FreeImage_SetDotsPerMeterY(photo.bitmap, 5906);
        const FIICCPROFILE* before = FreeImage_GetICCProfile(photo.bitmap);
        // The bytes are copied out before the turn, because the bitmap that owns them may be
        // replaced by it and the pointer would then dangle.
        const QByteArray profile_bytes(static_cast<const char*>(before->data), qsizetype(before->size));
        void* const profile_handle = photo.profile;
        void* const forward = photo.transform;

        photo.correct_orientation(6, true);

        QCOMPARE(bl::test::pixels_of(photo), (pixel_rows{{b, d, f}, {a, c, e}}));
        const FIICCPROFILE* after = FreeImage_GetICCProfile(photo.bitmap);
        QVERIFY(after && after->data);
        QCOMPARE(QByteArray(static_cast<const char*>(after->data), qsizetype(after->size)), profile_bytes);
        // The same handles are expected, not just equal ones: a turn changes no colours, so there
        // is no reason to rebuild the profile or transform.
        QCOMPARE(photo.profile, profile_handle);
        QCOMPARE(photo.transform, forward);
        QVERIFY(photo.transform_reverse);
        // Resolution belongs to the image axes, so a quarter turn has to swap the two values along
        // with the sides.
        QCOMPARE(FreeImage_GetDotsPerMeterX(photo.bitmap), 5906u);
        QCOMPARE(FreeImage_GetDotsPerMeterY(photo.bitmap), 11811u);
    }

    // Quarter turns of images larger than the turn's tiles, with widths and
    // heights that leave partial tiles, at 32, 24 and 8 bits, against a plain
    // per-pixel turn of the same values.
    void quarter_turns_of_awkward_sizes_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("threads");
        for (const int bits : {32, 24, 8})
            for (const int threads : {1, 8})
                QTest::addRow("%d bits, %d threads", bits, threads) << bits << threads;
    }
    void quarter_turns_of_awkward_sizes()
    {
        QFETCH(int, bits);
        QFETCH(int, threads);
        bl::test::band_count_scope scope(threads);
        const int w = 131, h = 77;
        const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : bits == 24 ? 0xFFFFFFu : 0xFFu;
        pixel_rows rows;
        // A fixed start value and unsigned arithmetic that wraps at 32 bits give the same
        // scattered pixels on each run, so a failure can be repeated.
        std::uint32_t v = 12345;
        for (int y = 0; y < h; ++y) {
            QList<std::uint32_t> row;
            for (int x = 0; x < w; ++x) {
                v = v * 1103515245u + 12345u;
                row.append(v & mask);
            }
            rows.append(row);
        }
        for (const int code : {6, 8}) {
            auto image = bits == 8 ? bl::test::grey_from(rows) : bl::test::freeimage_from(rows);
            if (bits == 24) {
                FIBITMAP* narrow = FreeImage_ConvertTo24Bits(image.bitmap);
                // The conversion returns a new bitmap and leaves the old one allocated, so the old
                // one is unloaded before its pointer is overwritten.
                FreeImage_Unload(image.bitmap);
                image.bitmap = narrow;
            }
            image.correct_orientation(code, true);
            // The turned image has w rows of h pixels, 131 rows of 77.
            pixel_rows expected(w, QList<std::uint32_t>(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // As the 3 x 2 table above: 6 brings the last column to the top.
                    const int tx = code == 6 ? y : h - 1 - y;
                    // For code 6 the source pixel x = 130, y = 0 lands at the top left, since 131
                    // - 1 - 130 = 0. For code 8 the pixel x = 0, y = 0 lands at the top right, tx
                    // = 76.
                    const int ty = code == 6 ? w - 1 - x : x;
                    expected[ty][tx] = rows[y][x];
                }
            pixel_rows got = bl::test::pixels_of(image);
            // A 24-bit bitmap stores no alpha, so the top byte is removed before comparing with
            // the masked source values.
            if (bits == 24)
                for (auto& row : got)
                    for (auto& p : row)
                        p &= mask;
            QCOMPARE(got, expected);
        }
    }

    void bitmaps_below_8_bits_stay_unchanged()
    {
        vel::image_unified<vel::image_freeimage> image;
        image.bitmap = FreeImage_Allocate(5, 3, 1);
        // The same bitmap goes through each code in turn, so it must still be 5 x 3 after every
        // step; a quarter turn from 6 or 8 would show as 3 x 5.
        for (const int code : {2, 3, 6, 8}) {
            image.correct_orientation(code, true);
            QCOMPARE(image.width(), 5);
            QCOMPARE(image.height(), 3);
        }
    }
};

BL_TEST_MAIN(test_image_orientation)
#include "test_image_orientation.moc"
