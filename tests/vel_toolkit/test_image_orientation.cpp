#include "bl_test_main.h"

#include "image_test_helpers.h"

#include <FreeImage.h>
#include <lcms2.h>

using bl::test::pixel_rows;

namespace {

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
        for (auto& row : grey_expected)
            for (auto& v : row)
                v &= 0xFF;
        auto grey = bl::test::grey_from({{a & 0xFF, b & 0xFF, c & 0xFF}, {d & 0xFF, e & 0xFF, f & 0xFF}});
        grey.correct_orientation(code, true);
        QCOMPARE(bl::test::pixels_of(grey), grey_expected);
    }

    void single_column_turns_into_a_row()
    {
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
        const QByteArray profile_bytes(static_cast<const char*>(before->data), qsizetype(before->size));
        void* const profile_handle = photo.profile;
        void* const forward = photo.transform;

        photo.correct_orientation(6, true);

        QCOMPARE(bl::test::pixels_of(photo), (pixel_rows{{b, d, f}, {a, c, e}}));
        const FIICCPROFILE* after = FreeImage_GetICCProfile(photo.bitmap);
        QVERIFY(after && after->data);
        QCOMPARE(QByteArray(static_cast<const char*>(after->data), qsizetype(after->size)), profile_bytes);
        QCOMPARE(photo.profile, profile_handle);
        QCOMPARE(photo.transform, forward);
        QVERIFY(photo.transform_reverse);
        QCOMPARE(FreeImage_GetDotsPerMeterX(photo.bitmap), 5906u);
        QCOMPARE(FreeImage_GetDotsPerMeterY(photo.bitmap), 11811u);
    }

    void bitmaps_below_8_bits_stay_unchanged()
    {
        vel::image_unified<vel::image_freeimage> image;
        image.bitmap = FreeImage_Allocate(5, 3, 1);
        for (const int code : {2, 3, 6, 8}) {
            image.correct_orientation(code, true);
            QCOMPARE(image.width(), 5);
            QCOMPARE(image.height(), 3);
        }
    }
};

BL_TEST_MAIN(test_image_orientation)
#include "test_image_orientation.moc"
