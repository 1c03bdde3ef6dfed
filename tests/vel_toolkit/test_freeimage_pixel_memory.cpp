/*
 * Checks the memory behind the toolkit's bitmaps: its layout, the reuse of released pixels, the
 * count of those held, and copies and conversions compared with FreeImage's own results. Bitmaps
 * from allocate_uncleared(), clone() and widened_upright() are released with
 * freeimage_pixel_memory::unload(), those made by FreeImage with FreeImage_Unload(). Counts of
 * held pixels are compared with a starting value, not with zero.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"
#include "vel/image/freeimage_pixel_memory.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/quarter_turn.h"

#include <QByteArray>
#include <QTest>

#include <FreeImage.h>

#include <cstdint>
#include <cstring>

#include <sys/resource.h>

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
        // Rows follow each other without gaps: four rows of 37 pixels are 592 bytes apart. The
        // filling helper in the next test depends on this when it writes the whole bitmap in one
        // go.
        QCOMPARE(FreeImage_GetScanLine(bitmap, 4) - FreeImage_GetScanLine(bitmap, 0), 4 * 37 * 4);
        vel::freeimage_pixel_memory::unload(bitmap);
        // A zero width gives no bitmap at all instead of an empty one, and releasing null is
        // allowed.
        QVERIFY(!vel::freeimage_pixel_memory::allocate_uncleared(0, 5));
        vel::freeimage_pixel_memory::unload(nullptr);
    }

    // A result made right after one of its size was given back takes over
    // its pixels: no fresh pages for the system to map and fault in.
    void pixels_given_back_serve_the_next_result_of_their_size()
    {
        const auto filled = [](int w, int h) {
            FIBITMAP* bitmap = vel::freeimage_pixel_memory::allocate_uncleared(w, h);
            // Writing every byte touches every page, so freshly mapped memory would show up in the
            // fault count.
            std::memset(FreeImage_GetBits(bitmap), 0x5a, std::size_t(w) * std::size_t(h) * 4);
            return bitmap;
        };
        FIBITMAP* first = filled(1024, 683);
        // The address is kept only for comparison; after the release nothing is read through it.
        BYTE* const pixels = FreeImage_GetBits(first);
        vel::freeimage_pixel_memory::unload(first);
        const long faults = minor_faults();
        FIBITMAP* second = filled(1024, 683);
        QCOMPARE(FreeImage_GetBits(second), pixels);
        // The buffer is 1024 * 683 * 4 bytes, or 683 pages of 4 KiB. Newly mapped pages of that
        // size would cost hundreds of faults, while reused ones stay below 32.
        QVERIFY2(minor_faults() - faults < 32, "the kept pixels were mapped anew");
        vel::freeimage_pixel_memory::unload(second);
        FIBITMAP* other = filled(1000, 683); // another size leaves them kept
        QVERIFY(FreeImage_GetBits(other) != pixels);
        FIBITMAP* third = filled(1024, 683);
        QCOMPARE(FreeImage_GetBits(third), pixels);
        vel::freeimage_pixel_memory::unload(third);
        vel::freeimage_pixel_memory::unload(other);
    }

    void every_release_gives_the_pixels_back()
    {
        // The baseline is taken before the source is made. The later count of three covers just
        // the scaled results, so the source's own pixels are not among those counted.
        const int before = vel::freeimage_pixel_memory::held_count();
        const image_fi source = numbered(64, 48);
        {
            image_fi fast = source.scaled_fast(16, 12);
            image_fi enlarged = source.scaled_bilinear(100, 70);
            image_fi shrunk = source.scaled_bilinear(30, 20); // its intermediate too
            QCOMPARE(vel::freeimage_pixel_memory::held_count(), before + 3);

            image_fi copy(fast); // a copy's pixels are held too
            fast = image_fi(); // moved over
            // The original of this copy has just been replaced, so the copy must have pixels of
            // its own to still match a fresh scaling. The temporary image is gone by the end of
            // the statement and does not disturb the next count.
            QCOMPARE(copy.get(3, 2).value, source.scaled_fast(16, 12).get(3, 2).value);
            enlarged.rotate_90(); // replaced by a turned bitmap, held here too
            shrunk = source; // same layout or not: replaced, by a copy
            // The three are now the copy, the turned image and the copy of the source. The image
            // that was assigned an empty one holds nothing.
            QCOMPARE(vel::freeimage_pixel_memory::held_count(), before + 3);
            QCOMPARE(bl::test::pixels_of(shrunk), bl::test::pixels_of(source));
        }
        // The inner block has ended, so the destructors have released what was still held.
        QCOMPARE(vel::freeimage_pixel_memory::held_count(), before);
    }

    // Copies of 32-bit bitmaps are made in bands, without FreeImage: they
    // must still carry all that FreeImage's copy carries.
    void copies_carry_what_freeimage_copies_carry()
    {
        for (const unsigned bpp : {32u, 24u}) {
            FIBITMAP* bitmap = FreeImage_Allocate(37, 5, int(bpp));
            for (unsigned y = 0; y < 5; ++y)
                for (unsigned i = 0; i < FreeImage_GetLine(bitmap); ++i)
                    FreeImage_GetScanLine(bitmap, int(y))[i] = BYTE(i * 7 + y * 31);
            with_properties(bitmap);
            FIBITMAP* ours = vel::freeimage_pixel_memory::clone(bitmap);
            FIBITMAP* theirs = FreeImage_Clone(bitmap);
            QVERIFY(ours && theirs);
            compare_bitmaps(ours, theirs);
            vel::freeimage_pixel_memory::unload(ours);
            FreeImage_Unload(theirs);
            FreeImage_Unload(bitmap);
        }
    }

    // A 24-bit decode (bottom-up) set upright and widened in one pass, as
    // flipping it and FreeImage's widening give it.
    void upright_widening_matches_flip_and_convert()
    {
        FIBITMAP* decoded = FreeImage_Allocate(37, 29, 24);
        for (unsigned y = 0; y < 29; ++y)
            for (unsigned i = 0; i < 37 * 3; ++i)
                FreeImage_GetScanLine(decoded, int(y))[i] = BYTE(i * 13 + y * 5);
        with_properties(decoded);
        // The flip works in place, so it is done on a clone; widened_upright() needs the bitmap
        // still bottom-up.
        FIBITMAP* expected = FreeImage_Clone(decoded);
        FreeImage_FlipVertical(expected);
        FIBITMAP* converted = FreeImage_ConvertTo32Bits(expected);
        FIBITMAP* ours = vel::widened_upright(decoded);
        QVERIFY(ours && converted);
        compare_bitmaps(ours, converted, false);
        vel::freeimage_pixel_memory::unload(ours);
        FreeImage_Unload(converted);
        FreeImage_Unload(expected);
        FreeImage_Unload(decoded);
    }

private:
    static long minor_faults()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // The system counts these faults for the whole process and never resets them, so only the
        // difference between two readings says anything.
        return usage.ru_minflt;
    }

    static void with_properties(FIBITMAP* bitmap)
    {
        // The two resolutions differ, so a copy that swapped them would be caught.
        FreeImage_SetDotsPerMeterX(bitmap, 3780);
        FreeImage_SetDotsPerMeterY(bitmap, 1890);
        char icc[] = "not a real profile, only bytes";
        FreeImage_CreateICCProfile(bitmap, icc, long(sizeof icc));
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, bitmap, "Comment", "kept");
        RGBQUAD background{1, 2, 3, 0};
        FreeImage_SetBackgroundColor(bitmap, &background);
    }

    // Pixels, layout, resolution and metadata; the profile and background too unless only converted.
    static void compare_bitmaps(FIBITMAP* a, FIBITMAP* b, bool whole = true)
    {
        // A failed comparison leaves only this helper. The caller then still releases its bitmaps,
        // and the failure stays recorded.
        QCOMPARE(FreeImage_GetBPP(a), FreeImage_GetBPP(b));
        QCOMPARE(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
        QCOMPARE(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
        QCOMPARE(FreeImage_GetRedMask(a), FreeImage_GetRedMask(b));
        // Rows are compared one by one over their used bytes, because the padding at their ends
        // may hold anything.
        for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(FreeImage_GetScanLine(a, int(y))), int(FreeImage_GetLine(a))),
                     QByteArray(reinterpret_cast<const char*>(FreeImage_GetScanLine(b, int(y))), int(FreeImage_GetLine(b))));
        QCOMPARE(FreeImage_GetDotsPerMeterX(a), FreeImage_GetDotsPerMeterX(b));
        QCOMPARE(FreeImage_GetDotsPerMeterY(a), FreeImage_GetDotsPerMeterY(b));
        QCOMPARE(FreeImage_GetMetadataCount(FIMD_COMMENTS, a), FreeImage_GetMetadataCount(FIMD_COMMENTS, b));
        if (!whole)
            return;
        const FIICCPROFILE* pa = FreeImage_GetICCProfile(a);
        const FIICCPROFILE* pb = FreeImage_GetICCProfile(b);
        QCOMPARE(QByteArray(static_cast<const char*>(pa->data), int(pa->size)),
                 QByteArray(static_cast<const char*>(pb->data), int(pb->size)));
        // Both colours start at zero, so they also compare equal when neither bitmap has a
        // background.
        RGBQUAD ca{}, cb{};
        QCOMPARE(bool(FreeImage_GetBackgroundColor(a, &ca)), bool(FreeImage_GetBackgroundColor(b, &cb)));
        QCOMPARE(ca.rgbRed, cb.rgbRed);
    }
};

BL_TEST_MAIN(test_freeimage_pixel_memory)
#include "test_freeimage_pixel_memory.moc"
