/*
 * Checks what happens to pixels, colour profiles, tags and flags when the two image types, one
 * around a FreeImage bitmap and one that behaves as a QImage, are built, copied, moved, converted
 * into each other or changed in depth. The helpers make bitmaps of a chosen depth, give them
 * recognisable contents and read those back as byte arrays, so a test can compare the state before
 * and after an operation. A FreeImage image keeps colour data in two places, the ICC block inside
 * the bitmap and the lcms handles beside it, and the profile tests look at both.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <cstring>

using bl::test::pixel_rows;
using image_fi = vel::image_unified<vel::image_freeimage>;
using image_cb = vel::image_unified<vel::image_crossbreed>;

namespace {

// Returns a deep copy of the ICC bytes, so a result taken before an operation can still be
// compared after the bitmap has been replaced. An image without a bitmap or profile gives an empty
// array, so two images without profiles compare equal.
QByteArray embedded_profile(const image_fi& image)
{
    const FIICCPROFILE* p = image.bitmap ? FreeImage_GetICCProfile(image.bitmap) : nullptr;
    return p && p->data ? QByteArray(static_cast<const char*>(p->data), qsizetype(p->size)) : QByteArray();
}

image_fi with_wide_profile(const pixel_rows& rows)
{
    image_fi image = bl::test::freeimage_from(rows);
    void* wide = bl::test::make_wide_red_profile();
    image.set_icc_profile(wide);
    // The local handle is closed here while tests go on using image.profile, so the image has to
    // hold a handle of its own.
    cmsCloseProfile(wide);
    return image;
}

// Sets the bitmap pointer directly, bypassing the pixel constructors, to reach depths and sample
// types they are not used for here. bpp still matters with a type other than FIT_BITMAP only as
// far as FreeImage_AllocateT uses it.
image_fi allocated(int w, int h, int bpp, FREE_IMAGE_TYPE type = FIT_BITMAP)
{
    image_fi image;
    image.bitmap = type == FIT_BITMAP ? FreeImage_Allocate(w, h, bpp) : FreeImage_AllocateT(type, w, h, bpp);
    return image;
}

// Writes a pattern that differs between neighbouring bytes and rows, so a shifted or misplaced row
// shows up. With seed 1, byte 2 of row 1 is 1 + 31 + 14 = 46; larger sums wrap at 256.
void fill_bytes(image_fi& image, int seed)
{
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < image.bytes_per_line(); ++i)
            image.data_row(y)[i] = static_cast<unsigned char>(seed + y * 31 + i * 7);
}

QByteArray all_rows(const image_fi& image)
{
    QByteArray bytes;
    // Counts pixel bytes only, leaving out row padding, whose contents need not match between
    // equal images. A 24-bit row of 5 pixels gives 15 bytes.
    const int used = image.width() * image.bytes_per_pixel();
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.data_row(y)), used);
    return bytes;
}

} // namespace

class test_image_model : public QObject
{
    Q_OBJECT
private slots:
    void size_constructors_fill_every_row()
    {
        const vel::image_freeimage argb(5, 3, vel::pixel_argb(0x11223344u));
        QCOMPARE(argb.bytes_per_pixel(), 4);
        // The last pixel of the last row shows that the fill reached the end of the bitmap.
        QCOMPARE(argb.get(4, 2).value, 0x11223344u);
        image_fi samples(vel::image_freeimage(5, 3, vel::pixel<1, unsigned char>{{77}}));
        QCOMPARE(samples.bytes_per_pixel(), 1);
        QCOMPARE(bl::test::pixels_of(samples), pixel_rows(3, QList<std::uint32_t>(5, 77)));
        // With true as the third argument both image types must start as opaque black, alpha 0xFF,
        // not as transparent zeros.
        QCOMPARE(bl::test::pixels_of(image_fi(3, 2, true)), pixel_rows(2, QList<std::uint32_t>(3, 0xFF000000u)));
        QCOMPARE(bl::test::pixels_of(image_cb(3, 2, true)), pixel_rows(2, QList<std::uint32_t>(3, 0xFF000000u)));
        QVERIFY(!image_fi().profile);
    }

    void validity_below_8_bits()
    {
        QVERIFY(!image_fi());
        QCOMPARE(image_fi().bytes_per_pixel(), 0);
        for (const int bpp : {1, 4}) {
            const image_fi image = allocated(7, 3, bpp);
            // The bitmap exists, yet the image counts as invalid: with less than one byte per
            // pixel, byte-wise row access has no whole pixel to address.
            QVERIFY(!image);
            QCOMPARE(image.bytes_per_pixel(), 0);
        }
        QVERIFY(bool(allocated(7, 3, 8)));
    }

    void copies_carry_their_profile_or_none()
    {
        const image_fi plain = bl::test::freeimage_from({{1, 2, 3}});
        const image_fi plain_copy(plain);
        QVERIFY(!plain_copy.profile && !plain_copy.transform && !plain_copy.transform_reverse);

        const image_fi profiled = with_wide_profile({{1, 2, 3}});
        const image_fi profiled_copy(profiled);
        QVERIFY(profiled_copy.profile && profiled_copy.transform && profiled_copy.transform_reverse);
        QCOMPARE(embedded_profile(profiled_copy), embedded_profile(profiled));

        image_fi target = with_wide_profile({{9, 9, 9}});
        // Assigning an image without a profile over one with a profile must not leave the wide red
        // profile attached to the new pixels. The target ends up with sRGB instead, both as a
        // handle and embedded in the bitmap.
        target = plain;
        QVERIFY(target.profile && target.transform);
        void* srgb = cmsCreate_sRGBProfile();
        char description[64] = {};
        // Two separately created sRGB profiles have different handles, so they are compared by
        // their description text.
        cmsGetProfileInfoASCII(target.profile, cmsInfoDescription, "en", "US", description, sizeof description);
        char expected[64] = {};
        cmsGetProfileInfoASCII(srgb, cmsInfoDescription, "en", "US", expected, sizeof expected);
        cmsCloseProfile(srgb);
        QCOMPARE(QByteArray(description), QByteArray(expected));
        QVERIFY(!embedded_profile(target).isEmpty());
        QCOMPARE(bl::test::pixels_of(target), bl::test::pixels_of(plain));
    }

    void copy_assignment_reuses_only_a_matching_bitmap()
    {
        // Same size and depth, width not a multiple of 4: every padded row is copied.
        image_fi source = allocated(5, 3, 24);
        fill_bytes(source, 1);
        image_fi target = allocated(5, 3, 24);
        // Remembers the address, since an unchanged pointer after the assignment is what proves
        // reuse.
        FIBITMAP* const reused = target.bitmap;
        target = source;
        QCOMPARE(target.bitmap, reused);
        QCOMPARE(all_rows(target), all_rows(source));

        // 16 bits per pixel both, but grey samples against 565 colour: no reuse.
        image_fi grey16 = allocated(4, 2, 16, FIT_UINT16);
        fill_bytes(grey16, 3);
        image_fi rgb565;
        rgb565.bitmap = FreeImage_Allocate(4, 2, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK);
        rgb565 = grey16;
        QCOMPARE(FreeImage_GetImageType(rgb565.bitmap), FIT_UINT16);
        QCOMPARE(all_rows(rgb565), all_rows(grey16));

        // Same type and depth, but 555 against 565 masks: the pixels would be read with the wrong masks.
        image_fi rgb555;
        rgb555.bitmap = FreeImage_Allocate(4, 2, 16, FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK);
        fill_bytes(rgb555, 5);
        image_fi into565;
        into565.bitmap = FreeImage_Allocate(4, 2, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK);
        into565 = rgb555;
        // Green tells the layouts apart, with five bits in 555 and six in 565. The blue mask is
        // the same in both and would prove nothing.
        QCOMPARE(FreeImage_GetGreenMask(into565.bitmap), unsigned(FI16_555_GREEN_MASK));
        QCOMPARE(all_rows(into565), all_rows(rgb555));
    }

    void self_assignment_changes_nothing()
    {
        image_fi image = with_wide_profile({{1, 2}, {3, 4}});
        image.exif_tags.insert("Orientation", "Rotate 90 CW");
        image.is_raw = true;
        const QByteArray profile = embedded_profile(image);
        // The reference makes both sides the same object without a literal self-assignment, which
        // compilers may warn about. An operator that released its bitmap before copying would lose
        // the pixels here.
        image_fi& same = image;
        image = same;
        QCOMPARE(bl::test::pixels_of(image), (pixel_rows{{1, 2}, {3, 4}}));
        QCOMPARE(image.exif_tags.value("Orientation"), QString("Rotate 90 CW"));
        QVERIFY(image.is_raw);
        QCOMPARE(embedded_profile(image), profile);

        image_cb picture = bl::test::crossbreed_from({{5, 6}});
        picture.exif_tags.insert("A", "b");
        image_cb& alias = picture;
        picture = alias;
        QCOMPARE(picture.exif_tags.value("A"), QString("b"));
        QCOMPARE(bl::test::pixels_of(picture), (pixel_rows{{5, 6}}));
    }

    void moves_leave_the_source_empty()
    {
        image_fi source = with_wide_profile({{1, 2}});
        source.is_jpeg = true;
        image_fi target = bl::test::freeimage_from({{7}});
        target = std::move(source);
        // The source must give up its handles, or two objects would hold the same bitmap, profile
        // and transform.
        QVERIFY(!source.bitmap && !source.profile && !source.transform);
        QVERIFY(target.is_jpeg && target.profile);
        QCOMPARE(bl::test::pixels_of(target), (pixel_rows{{1, 2}}));
    }

    void crossbreed_copies_are_deep()
    {
        image_cb original = bl::test::crossbreed_from({{1, 2}});
        original.is_tiff = true;
        image_cb copy(original);
        // QImage shares pixel data between copies until one is written to, so the write is what
        // shows that the original keeps its own value.
        copy.setPixel(0, 0, 0xFFFFFFFFu);
        QCOMPARE(original.pixel(0, 0), 1u);
        QVERIFY(copy.is_tiff);
        QImage grey(3, 1, QImage::Format_Grayscale8);
        grey.fill(9);
        // Wrapping a QImage keeps its format; grey is not widened to 32 bits.
        QCOMPARE(image_cb(grey).format(), QImage::Format_Grayscale8);
    }

    void conversion_to_crossbreed()
    {
        image_fi rgb = allocated(3, 2, 24);
        // One memset covers both rows, which relies on row 1 starting bytes_per_line() after row
        // 0.
        std::memset(rgb.data_row(0), 0x40, std::size_t(rgb.bytes_per_line()) * 2);
        rgb.exif_tags.insert("ColorSpace", "sRGB");
        rgb.is_jpeg = true;
        const image_cb opaque = rgb.to_crossbreed();
        QCOMPARE(bl::test::pixels_of(opaque), pixel_rows(2, QList<std::uint32_t>(3, 0xFF404040u)));
        // Tags and flags are not carried over in this direction, while the constructor tested in
        // conversion_from_crossbreed() does carry them.
        QVERIFY(opaque.exif_tags.isEmpty() && !opaque.is_jpeg);
        QCOMPARE(all_rows(rgb), QByteArray(3 * 3 * 2, 0x40));

        // Colour must survive under any alpha: 0x00FFFFFF stays white though fully transparent,
        // which a premultiplied step in between would turn into zero.
        const pixel_rows translucent{{0x10203040u, 0x00FFFFFFu, 0x7F000000u}};
        QCOMPARE(bl::test::pixels_of(bl::test::freeimage_from(translucent).to_crossbreed()), translucent);
        QVERIFY(image_fi().to_crossbreed().isNull());
    }

    void conversion_from_crossbreed()
    {
        // Narrow 3-byte rows: the converter must neither over-read nor misalign.
        QImage rgb(5, 3, QImage::Format_RGB888);
        rgb.fill(QColor(10, 20, 30));
        rgb.setPixel(4, 2, qRgb(200, 100, 50));
        image_cb source(rgb);
        source.exif_tags.insert("Orientation", "Horizontal (normal)");
        source.is_jpeg = true;
        const image_fi converted(source);
        QCOMPARE(converted.bytes_per_pixel(), 4);
        QCOMPARE(converted.get(0, 0).value, 0xFF0A141Eu);
        // The odd pixel sits at the end of the last row, where a wrong row stride would show: 200,
        // 100, 50 is C8, 64, 32 behind an alpha of FF.
        QCOMPARE(converted.get(4, 2).value, 0xFFC86432u);
        QVERIFY(converted.is_jpeg);
        QCOMPARE(converted.exif_tags, source.exif_tags);
        QVERIFY(!converted.profile);
    }

    void transform_needs_both_profiles()
    {
        image_fi image = with_wide_profile({{1}});
        void* srgb = cmsCreate_sRGBProfile();
        // The image already has transforms from its wide profile, so a missing input profile must
        // clear them and not leave stale ones behind.
        image.create_transform(nullptr, srgb, 0);
        cmsCloseProfile(srgb);
        QVERIFY(!image.transform && !image.transform_reverse);
        image.create_transform(image.profile, nullptr, 0);
        QVERIFY(!image.transform && !image.transform_reverse);
    }

    void changing_depth_keeps_the_profile_and_matching_transforms()
    {
        image_fi image = with_wide_profile({{0xFFFF0000u, 0xFF0000FFu}});
        const QByteArray profile = embedded_profile(image);
        // Five bytes is not a depth the image can take, so the request leaves it at 4.
        image.set_bytes_per_pixel(5);
        QCOMPARE(image.bytes_per_pixel(), 4);

        image.set_bytes_per_pixel(8);
        QCOMPARE(image.bytes_per_pixel(), 8);
        QCOMPARE(embedded_profile(image), profile);
        QVERIFY(image.profile && image.transform && image.transform_reverse);

        // FreeImage's 16-bit pixels are R, G, B, A: pure red must stay the wide red.
        std::uint16_t pixels[8];
        std::memcpy(pixels, image.data_row(0), sizeof pixels);
        // The first pixel was opaque pure red, so its red sample comes first and is near 65535,
        // with blue third at 0. In B, G, R, A order the two would be exchanged.
        QVERIFY(pixels[0] > 60000 && pixels[2] == 0);
        // The outputs start at zero because lcms leaves the alpha channel unwritten unless told to
        // copy it, and memcmp compares all eight values.
        std::uint16_t converted[8] = {};
        cmsDoTransform(image.transform, pixels, converted, 2);
        void* srgb = cmsCreate_sRGBProfile();
        void* as_rgba = cmsCreateTransform(image.profile, TYPE_RGBA_16, srgb, TYPE_RGBA_16, INTENT_PERCEPTUAL, 0);
        void* as_bgra = cmsCreateTransform(image.profile, TYPE_BGRA_16, srgb, TYPE_BGRA_16, INTENT_PERCEPTUAL, 0);
        std::uint16_t right[8] = {}, swapped[8] = {};
        cmsDoTransform(as_rgba, pixels, right, 2);
        cmsDoTransform(as_bgra, pixels, swapped, 2);
        cmsDeleteTransform(as_rgba);
        cmsDeleteTransform(as_bgra);
        cmsCloseProfile(srgb);
        // Shows first that channel order matters for these pixels. If both orders gave the same
        // result, the next check would pass even with the wrong one.
        QVERIFY(std::memcmp(right, swapped, sizeof right) != 0);
        QVERIFY(std::memcmp(converted, right, sizeof right) == 0);
    }

    void convert_to_32_bits_keeps_the_profile()
    {
        image_fi image = with_wide_profile({{1, 2, 3}});
        const QByteArray profile = embedded_profile(image);
        // Drops to 3 bytes first so that the conversion to 32 bits has real work to do; the
        // profile has to survive both steps.
        image.set_bytes_per_pixel(3);
        image.convert_to_32_bits();
        QCOMPARE(image.bytes_per_pixel(), 4);
        QCOMPARE(embedded_profile(image), profile);
        QVERIFY(image.transform);
    }
};

BL_TEST_MAIN(test_image_model)
#include "test_image_model.moc"
