#include "image_test_helpers.h"

#include "vel/image/shared_color_transforms.h"

#include <QTest>

#include <lcms2.h>

#include <array>
#include <thread>
#include <vector>

namespace {

using image_fi = vel::image_unified<vel::image_freeimage>;

image_fi wide_red_image()
{
    image_fi image = bl::test::freeimage_from({{0xFF204080u, 0xFFC01020u}, {0xFF00FF00u, 0xFF808080u}});
    // One profile for every image: one made in another second carries another
    // creation date, so other bytes and transforms of its own.
    static void* const wide = bl::test::make_wide_red_profile();
    image.set_icc_profile(wide);
    return image;
}

// One BGRA pixel through a transform.
std::array<unsigned char, 4> through(void* transform, std::array<unsigned char, 4> bgra)
{
    std::array<unsigned char, 4> out{};
    cmsDoTransform(transform, bgra.data(), out.data(), 1);
    return out;
}

} // namespace

class test_shared_color_transforms : public QObject
{
    Q_OBJECT

private slots:
    // Copies, scaled results and images of the same profile opened apart use
    // the transforms built for the first, and still convert after it is gone.
    void images_with_one_profile_share_their_transforms()
    {
        auto original = std::make_unique<image_fi>(wide_red_image());
        QVERIFY(original->transform && original->transform_reverse);
        void* const forward = original->transform;
        const std::array<unsigned char, 4> pixel{40, 200, 250, 255};
        const auto expected = through(forward, pixel);
        QVERIFY(expected != pixel); // the wide red profile does convert

        const long long built = vel::shared_color_transforms::built_count();
        const image_fi copy(*original);
        const image_fi scaled = original->scaled_fast(5, 5);
        const image_fi other = wide_red_image();
        QCOMPARE(vel::shared_color_transforms::built_count(), built);
        QCOMPARE(copy.transform, forward);
        QCOMPARE(scaled.transform, forward);
        QCOMPARE(other.transform, forward);
        QCOMPARE(other.transform_reverse, original->transform_reverse);

        original.reset();
        QCOMPARE(through(copy.transform, pixel), expected);
        QCOMPARE(through(scaled.transform, pixel), expected);
    }

    // An image whose transforms lead to a display still hands its copies and
    // scaled results the ones to sRGB.
    // sRGB profiles are made per image; one made in another second is the same profile.
    void profiles_made_in_other_seconds_share_a_transform()
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        QVERIFY(cmsSaveProfileToMem(srgb, nullptr, &size));
        QByteArray bytes(qsizetype(size), '\0');
        QVERIFY(cmsSaveProfileToMem(srgb, bytes.data(), &size));
        bytes[24] = char(bytes[24] ^ 0x01); // another year
        bytes[35] = char((bytes[35] + 7) % 60); // another second
        cmsHPROFILE later = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        QVERIFY(later);
        cmsHPROFILE wide = bl::test::make_wide_red_profile();
        void* first = vel::shared_color_transforms::acquire(wide, srgb, TYPE_BGRA_8, 0);
        void* second = vel::shared_color_transforms::acquire(wide, later, TYPE_BGRA_8, 0);
        QVERIFY(first);
        QCOMPARE(second, first);
        vel::shared_color_transforms::release(first);
        vel::shared_color_transforms::release(second);
        cmsCloseProfile(wide);
        cmsCloseProfile(later);
        cmsCloseProfile(srgb);
    }

    void results_of_an_image_shown_on_a_display_convert_to_srgb()
    {
        image_fi shown = wide_red_image();
        void* const to_srgb = shown.transform;
        cmsHPROFILE display = bl::test::make_wide_red_profile(); // any profile but sRGB
        shown.create_transform(display);
        QVERIFY(shown.transform && shown.transform != to_srgb);
        QCOMPARE(shown.scaled_fast(5, 5).transform, to_srgb);
        QCOMPARE(shown.scaled_bilinear(7, 7).transform, to_srgb);
        QCOMPARE(image_fi(shown).transform, to_srgb);
        cmsCloseProfile(display);
    }

    void different_profiles_and_formats_get_their_own()
    {
        const image_fi wide = wide_red_image();
        const image_fi plain = bl::test::freeimage_from({{0xFF000000u}});
        image_fi srgb = plain;
        srgb.copy_impl_details(plain); // no profile: sRGB
        QVERIFY(srgb.transform && wide.transform);
        QVERIFY(srgb.transform != wide.transform);

        image_fi deep = wide;
        deep.set_bytes_per_pixel(8); // 16 bits a channel: another pixel format
        QVERIFY(deep.transform);
        QVERIFY(deep.transform != wide.transform);
    }

    // sRGB to sRGB gives every colour back; a wide gamut to sRGB does not.
    // Only asked to find out is the answer worked out; it is kept after that.
    void transforms_that_leave_colours_alone()
    {
        const image_fi wide = wide_red_image();
        QVERIFY(!vel::shared_color_transforms::leaves_colours_alone(wide.transform, true));
        image_fi plain = bl::test::freeimage_from({{0xFF204080u}});
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        plain.set_icc_profile(static_cast<void*>(srgb));
        cmsCloseProfile(srgb);
        QVERIFY(plain.transform);
        QVERIFY(!vel::shared_color_transforms::leaves_colours_alone(plain.transform, false));
        QVERIFY(vel::shared_color_transforms::leaves_colours_alone(plain.transform, true));
        QVERIFY(vel::shared_color_transforms::leaves_colours_alone(plain.transform, false));
        QVERIFY(!vel::shared_color_transforms::leaves_colours_alone(nullptr, true));
    }

    // The last image of a profile going away keeps its transforms for the
    // next one; a burst of other profiles does not let the cache grow.
    void released_transforms_are_kept_for_a_while()
    {
        const long long before = vel::shared_color_transforms::built_count();
        { const image_fi first = wide_red_image(); }
        const long long after_first = vel::shared_color_transforms::built_count();
        QVERIFY(after_first - before <= 2);
        { const image_fi second = wide_red_image(); }
        QCOMPARE(vel::shared_color_transforms::built_count(), after_first);
    }

    void threads_sharing_one_profile()
    {
        const image_fi source = wide_red_image();
        const std::array<unsigned char, 4> pixel{10, 20, 30, 255};
        const auto expected = through(source.transform, pixel);
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i) {
                    const image_fi copy(source);
                    if (through(copy.transform, pixel) != expected)
                        ++wrong;
                }
            });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(test_shared_color_transforms)
#include "test_shared_color_transforms.moc"
