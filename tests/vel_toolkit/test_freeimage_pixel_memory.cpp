#include "bl_test_main.h"

#include "image_test_helpers.h"
#include "vel/image/freeimage_pixel_memory.h"
#include "vel/image/image_unified_freeimage.h"

#include <QTest>

#include <FreeImage.h>

#include <cstdint>

using image_fi = vel::image_unified<vel::image_freeimage>;

// Scaled results whose pixels the toolkit holds: every way an image lets go
// of its bitmap gives them back, and copies own their pixels.
class test_freeimage_pixel_memory : public QObject
{
    Q_OBJECT

    static image_fi numbered(int w, int h)
    {
        image_fi image(w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.get(x, y).value = 0xFF000000u | std::uint32_t(y) << 12 | std::uint32_t(x);
        return image;
    }

private slots:
    void bitmap_has_the_working_layout()
    {
        FIBITMAP* bitmap = vel::freeimage_pixel_memory::allocate_uncleared(37, 5);
        QVERIFY(bitmap);
        QCOMPARE(FreeImage_GetBPP(bitmap), 32u);
        QCOMPARE(FreeImage_GetPitch(bitmap), 37u * 4);
        QCOMPARE(FreeImage_GetRedMask(bitmap), unsigned(FI_RGBA_RED_MASK));
        QCOMPARE(FreeImage_GetScanLine(bitmap, 4) - FreeImage_GetScanLine(bitmap, 0), 4 * 37 * 4);
        vel::freeimage_pixel_memory::unload(bitmap);
        QVERIFY(!vel::freeimage_pixel_memory::allocate_uncleared(0, 5));
        vel::freeimage_pixel_memory::unload(nullptr);
    }

    void every_release_gives_the_pixels_back()
    {
        const int before = vel::freeimage_pixel_memory::held_count();
        const image_fi source = numbered(64, 48);
        {
            image_fi fast = source.scaled_fast(16, 12);
            image_fi enlarged = source.scaled_bilinear(100, 70);
            image_fi shrunk = source.scaled_bilinear(30, 20); // its intermediate too
            QCOMPARE(vel::freeimage_pixel_memory::held_count(), before + 3);

            image_fi copy(fast);
            fast = image_fi(); // moved over
            QCOMPARE(copy.get(3, 2).value, source.scaled_fast(16, 12).get(3, 2).value);
            enlarged.rotate_90(); // replaced by a turned bitmap
            shrunk = source; // same layout or not: replaced
            QCOMPARE(vel::freeimage_pixel_memory::held_count(), before);
            QCOMPARE(bl::test::pixels_of(shrunk), bl::test::pixels_of(source));
        }
        QCOMPARE(vel::freeimage_pixel_memory::held_count(), before);
    }
};

BL_TEST_MAIN(test_freeimage_pixel_memory)
#include "test_freeimage_pixel_memory.moc"
