/*
 * Tests the pixel kernel that turns a source image into what the view shows, together with its
 * colour table and the rectangle arithmetic around it. Most kernel tests build a tiny source, set
 * a few fields of display_kernel_input and call run, which hands back one row of results. Tests
 * about tiles or output areas call calc_image directly. Expected colours are exact 0xAARRGGBB
 * values, so a change in rounding or clamping shows up as a failure.
 */
#include "bl_test_main.h"

#include "app/display_icc_lut.h"
#include "app/display_kernel.h"
#include "app/display_mapping.h"
#include "vel/image/adobe_rgb_profile.h"

#include <QImage>

#include <lcms2.h>

#include <vector>

namespace {

// A source image of one row (or several) from 0xAARRGGBB values.
QImage make_image(const std::vector<std::uint32_t>& pixels, int width)
{
    // The number of pixels has to be a multiple of width; with a remainder, the last ones would
    // fall below the image.
    const int height = int(pixels.size()) / width;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int i = 0; i < int(pixels.size()); ++i)
        image.setPixel(i % width, i / width, pixels[std::size_t(i)]);
    return image;
}

// Wraps the image's own buffer without copying, so the image must outlive the result. The
// non-const bits() detaches shared data first, which keeps other copies of the image unchanged.
vel::image_access_argb32 access(QImage& image)
{
    return {reinterpret_cast<vel::pixel_argb*>(image.bits()), image.width(), image.height(), 0};
}

// The defaults are those of the view: hatching allowed, colour table and drawing layer applied.
// Tests of the output path switch them one by one.
struct run_flags
{
    bool no_hatch = false;
    bool table = true;
    bool layer = true;
};

// Runs the kernel over a destination of dest_width x 1 at scale 1 over the whole source.
std::vector<std::uint32_t> run(QImage source, const display_kernel_input& in, int dest_width,
                               run_flags f = {}, QRect area = QRect())
{
    if (area.isNull())
        area = QRect(0, 0, source.width(), source.height());
    vel::image_unified<vel::image_crossbreed> dest(dest_width, 1, false);
    // A recognisable fill: a pixel the kernel leaves alone still reads 0x12345678 afterwards.
    dest.fill(vel::pixel_argb(0x12345678u));
    calc_image(access(source), dest, QRect(0, 0, dest_width, 1), area, f.no_hatch, f.table, f.layer, in);
    std::vector<std::uint32_t> out;
    for (int x = 0; x < dest_width; ++x)
        out.push_back(dest.pixel(x, 0));
    return out;
}

using pixels = std::vector<std::uint32_t>;

} // namespace

// Both types are used as test data columns, which needs them declared to the meta-type system
// before the class below uses them.
Q_DECLARE_METATYPE(display_kernel_input)
Q_DECLARE_METATYPE(pixels)

class test_display_kernel : public QObject
{
    Q_OBJECT

private slots:
    void contrast_factor_data()
    {
        QTest::addColumn<float>("contrast");
        QTest::addColumn<bool>("x8");
        QTest::addColumn<double>("factor");
        QTest::newRow("zero") << 0.0f << false << 1.0;
        // The expected values fit 259 (c + 255) / (255 (259 - c)). With c = 31 this is 74074 /
        // 58140 = 1.27406, with c = -31 it is 58016 / 73950 = 0.78453, and with c = 255, the x8
        // row, it is 129.5.
        QTest::newRow("1000") << 1000.0f << false << 1.27406;
        QTest::newRow("-1000") << -1000.0f << false << 0.78453;
        // 255000 x 259000 overflows 32 bits: the factor must still be exact
        QTest::newRow("x8 1000") << 1000.0f << true << 129.5;
    }
    void contrast_factor()
    {
        QFETCH(float, contrast);
        QFETCH(bool, x8);
        QFETCH(double, factor);
        QVERIFY2(qAbs(display_contrast_factor(contrast, x8) - factor) < 1e-4,
                 qPrintable(QString::number(display_contrast_factor(contrast, x8))));
    }

    // One source pixel through the colour steps.
    void colours_data()
    {
        QTest::addColumn<display_kernel_input>("in");
        QTest::addColumn<std::uint32_t>("source");
        QTest::addColumn<std::uint32_t>("expected");
        const display_kernel_input none;
        QTest::newRow("sliders 0") << none << 0xFF0AC84Du << 0xFF0AC84Du;
        QTest::newRow("sliders 0, alpha kept") << none << 0x80FF8001u << 0x80FF8001u;

        display_kernel_input contrast;
        contrast.contrast = 1000;
        // Contrast scales a channel's distance from the middle, 127.5. For 200 that is 127.5 +
        // 72.5 x 1.27406 = 219.9, so DC; 100 gives 92.5, so 5C; 0 would turn negative and is
        // clamped.
        QTest::newRow("contrast 1000") << contrast << 0xFFC86400u << 0xFFDC5C00u;
        contrast.contrast = -1000;
        QTest::newRow("contrast -1000") << contrast << 0xFFC86400u << 0xFFB86A1Bu;
        // Keeps contrast at -1000, so the unchanged colour is due to the switch alone.
        display_kernel_input off = contrast;
        off.adjustments_on = false;
        QTest::newRow("eye off") << off << 0xFFC86400u << 0xFFC86400u;

        display_kernel_input lum;
        lum.luminance = 12500;
        // An eighth of 255 is 31.875: 200 becomes 232 (E8), 100 becomes 132 (84) and 0 becomes 32
        // (20). The row stores a copy of the struct, so changing lum afterwards does not affect
        // it.
        QTest::newRow("luminance 12500 adds 0.125") << lum << 0xFFC86400u << 0xFFE88420u;
        lum.luminance_x8 = true;
        QTest::newRow("luminance x8 gives 1.0") << lum << 0xFF646464u << 0xFFFFFFFFu;

        display_kernel_input chroma;
        chroma.chroma = -1000;
        QTest::newRow("chroma -1000 grey") << chroma << 0xFFC86400u << 0xFF646464u;
        chroma.chroma_x8 = true;
        // Eight times -1000 must not push the colour past grey to its opposite, so the factor
        // stops at zero.
        QTest::newRow("chroma -1000 x8 still grey") << chroma << 0xFFC86400u << 0xFF646464u;
        chroma.chroma = 500;
        QTest::newRow("chroma 500 x8") << chroma << 0xFFC86400u << 0xFFFF6400u;
        chroma.chroma_x8 = false;
        // Chroma stretches the distance from grey, here 100, by 1.5: 200 becomes 250 (FA), and 0
        // would become -50 and is clamped. With x8 the factor is 5, and red is clamped to 255.
        QTest::newRow("chroma 500") << chroma << 0xFFC86400u << 0xFFFA6400u;
    }
    void colours()
    {
        QFETCH(display_kernel_input, in);
        QFETCH(std::uint32_t, source);
        QFETCH(std::uint32_t, expected);
        const pixels out = run(make_image({source}, 1), in, 1);
        // Compared as hexadecimal text so that a failure shows the channels.
        QCOMPARE(QString::number(out[0], 16), QString::number(expected, 16));
    }

    // Stripes of three destination pixels (device pixel ratio 1).
    void hatching_data()
    {
        QTest::addColumn<std::uint32_t>("source");
        QTest::addColumn<bool>("no_hatch");
        QTest::addColumn<pixels>("expected");
        const std::uint32_t R = 0xFFFF0000u, W = 0xFFFFFFFFu;
        // Nine pixels cover stripes 0, 1 and 2. That is enough to tell a pattern of two, as for
        // white and black, from one of three, as for red.
        QTest::newRow("white: red on even stripes") << W << false << pixels{R, R, R, W, W, W, R, R, R};
        QTest::newRow("white, output without hatch") << W << true << pixels{W, W, W, W, W, W, W, W, W};
        const std::uint32_t K = 0xFF000000u, D = 0xFF800000u;
        QTest::newRow("black: dark red on even stripes") << K << false << pixels{D, D, D, K, K, K, D, D, D};
        // halved, then 0.5 onto red, green or blue by stripe (127.5 rounds to even 128)
        const std::uint32_t T0 = 0xFFFF0000u, T1 = 0xFF808000u, T2 = 0xFF800080u;
        QTest::newRow("red: halved and tinted") << R << false << pixels{T0, T0, T0, T1, T1, T1, T2, T2, T2};
        QTest::newRow("mid grey untouched") << 0xFF808080u << false << pixels(9, 0xFF808080u);
    }
    void hatching()
    {
        QFETCH(std::uint32_t, source);
        QFETCH(bool, no_hatch);
        QFETCH(pixels, expected);
        display_kernel_input in;
        in.hatching_button = true;
        in.view_scale = 0; // every destination pixel samples source pixel 0
        run_flags f;
        f.no_hatch = no_hatch;
        QCOMPARE(run(make_image({source}, 1), in, 9, f), expected);
    }

    void hatch_stripes_follow_device_pixel_ratio()
    {
        display_kernel_input in;
        in.hatching_button = true;
        in.view_scale = 0;
        in.device_pixel_ratio = 2;
        // A stripe is 3 x 2 = 6 pixels wide at this ratio, so the seventh pixel is the first of
        // stripe 1.
        const pixels out = run(make_image({0xFFFFFFFFu}, 1), in, 7);
        QCOMPARE(out, (pixels{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u,
                              0xFFFFFFFFu}));
    }

    void sampling_and_background_data()
    {
        QTest::addColumn<float>("offset");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<pixels>("expected");
        const std::uint32_t B = 0xFF102030u; // background
        const QRect all(0, 0, 4, 1);
        // The source column is offset + x * scale with the fraction cut off, so scale counts
        // source pixels per destination pixel. With offset 0.5 and scale 0.5 the positions 0.5, 1,
        // 1.5, 2 and 2.5 read columns 0, 1, 1, 2 and 2. Expected values are the source's blue
        // bytes 1 to 4.
        QTest::newRow("identity") << 0.0f << 1.0f << all << pixels{1, 2, 3, 4, B};
        QTest::newRow("scale 2 nearest") << 0.0f << 2.0f << all << pixels{1, 3, B, B, B};
        QTest::newRow("half pixels truncate") << 0.5f << 0.5f << all << pixels{1, 2, 2, 3, 3};
        // -1.5 rounds to -1 (outside), -0.5 to 0 (inside)
        QTest::newRow("negative rounds towards zero") << -1.5f << 1.0f << all << pixels{B, 1, 1, 2, 3};
        QTest::newRow("outside the area") << 0.0f << 1.0f << QRect(1, 0, 2, 1) << pixels{B, 2, 3, B, B};
    }
    void sampling_and_background()
    {
        QFETCH(float, offset);
        QFETCH(float, scale);
        QFETCH(QRect, area);
        QFETCH(pixels, expected);
        display_kernel_input in;
        in.adjustments_on = false;
        in.background_rgb = 0x102030;
        in.view_offset_x = offset;
        in.view_scale = scale;
        const QImage source = make_image({0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}, 4);
        pixels out = run(source, in, 5, {}, area);
        // Reduces image pixels to their blue byte, to match the short numbers in the table. The
        // background is kept whole, because cutting it to 0x30 would hide a wrong colour.
        for (auto& p : out)
            p = (p == 0xFF102030u) ? p : (p & 0xFFu);
        for (auto& p : expected)
            p = (p == 0xFF102030u) ? p : (p & 0xFFu);
        QCOMPARE(out, expected);
    }

    void writes_only_its_tile()
    {
        QImage source = make_image({0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}, 4);
        vel::image_unified<vel::image_crossbreed> dest(4, 2, false);
        dest.fill(vel::pixel_argb(0x12345678u));
        display_kernel_input in;
        // The tile covers pixels (1, 1) and (2, 1). The checks look at its neighbours to the left,
        // above and to the right, which must keep the fill.
        calc_image(access(source), dest, QRect(1, 1, 2, 1), QRect(0, 0, 4, 1), false, true, true, in);
        QCOMPARE(dest.pixel(0, 1), 0x12345678u);
        QCOMPARE(dest.pixel(1, 0), 0x12345678u);
        QCOMPARE(dest.pixel(1, 1), 0xFF000000u); // background: row 1 lies outside the one-row area
        QCOMPARE(dest.pixel(3, 1), 0x12345678u);
        in.view_offset_y = -1;
        calc_image(access(source), dest, QRect(1, 1, 2, 1), QRect(0, 0, 4, 1), false, true, true, in);
        // Column 1 of the destination reads source column 1: positions count from the whole
        // destination, not from the corner of the tile.
        QCOMPARE(dest.pixel(1, 1), 0xFF000002u);
        QCOMPARE(dest.pixel(2, 1), 0xFF000003u);
        QCOMPARE(dest.pixel(3, 1), 0x12345678u);
    }

    void infinite_scale_writes_nothing()
    {
        display_kernel_input in;
        in.view_scale = std::numeric_limits<float>::infinity();
        // No source position can be computed from such a scale (0 x infinity is not a number), so
        // the fill has to survive, without even a background.
        QCOMPARE(run(make_image({0xFFFFFFFFu}, 1), in, 2), (pixels{0x12345678u, 0x12345678u}));
    }

    void drawing_layer_data()
    {
        QTest::addColumn<std::uint32_t>("source");
        QTest::addColumn<std::uint32_t>("layer");
        QTest::addColumn<bool>("reference_shown");
        QTest::addColumn<bool>("include");
        QTest::addColumn<std::uint32_t>("expected");
        // colour bytes enter unweighted: (1 + 1 x 0.498) clamps to 1, green 0.498
        QTest::newRow("half red over white") << 0xFFFFFFFFu << 0x80FF0000u << false << true << 0xFFFF7F7Fu;
        // The source's blue must not show through, since its alpha is zero. The result keeps the
        // layer's alpha of 0x80.
        QTest::newRow("half red over transparent")
            << 0x000000FFu << 0x80FF0000u << false << true << 0x80FF0000u;
        // Because colour bytes enter unweighted, adding this pixel's red would turn blue into
        // magenta; a layer pixel with zero alpha has to leave the source as it is.
        QTest::newRow("transparent layer pixel")
            << 0xFF0000FFu << 0x00FF0000u << false << true << 0xFF0000FFu;
        QTest::newRow("reference shown") << 0xFFFFFFFFu << 0x80FF0000u << true << true << 0xFFFFFFFFu;
        QTest::newRow("output without layer") << 0xFFFFFFFFu << 0x80FF0000u << false << false << 0xFFFFFFFFu;
    }
    void drawing_layer()
    {
        QFETCH(std::uint32_t, source);
        QFETCH(std::uint32_t, layer);
        QFETCH(bool, reference_shown);
        QFETCH(bool, include);
        QFETCH(std::uint32_t, expected);
        QImage layer_image = make_image({layer}, 1);
        display_kernel_input in;
        // The input holds a view of layer_image's buffer, so the image has to live until run
        // returns.
        in.drawing_layer = access(layer_image);
        in.reference_shown = reference_shown;
        run_flags f;
        f.layer = include;
        QCOMPARE(QString::number(run(make_image({source}, 1), in, 1, f)[0], 16),
                 QString::number(expected, 16));
    }

    void layer_of_another_size_is_ignored()
    {
        QImage layer_image = make_image({0xFFFF0000u, 0xFFFF0000u}, 2);
        display_kernel_input in;
        // The layer is 2 x 1 and the source 1 x 1. The first layer pixel would fit, but a layer of
        // another size is left out as a whole.
        in.drawing_layer = access(layer_image);
        QCOMPARE(run(make_image({0xFF00FF00u}, 1), in, 1)[0], 0xFF00FF00u);
    }

    void display_table()
    {
        display_icc_lut lut;
        const std::uint32_t* entries = lut.entries();
        const QImage source = make_image({0xFF0AC84Du}, 1);
        display_kernel_input in;
        in.icc_button = true;
        in.icc_lut = entries;
        // without a display profile the table is the identity: the ICC switch changes nothing
        QCOMPARE(run(source, in, 1)[0], 0xFF0AC84Du);
        lut.update_icc_lut(nullptr);
        // The address must survive an update, because a kernel input keeps the raw pointer to the
        // table.
        QCOMPARE(lut.entries(), entries);
        QCOMPARE(run(source, in, 1)[0], 0xFF0AC84Du);

        std::vector<std::uint32_t> table(display_icc_lut::entry_count);
        // The index is the colour without its alpha. The entry's alpha byte is zero, yet the
        // result is opaque: alpha comes from the source pixel. Other entries are zero, so a wrong
        // index would give black.
        table[0x0AC84D] = 0x00ABCDEFu;
        in.icc_lut = table.data();
        QCOMPARE(run(source, in, 1)[0], 0xFFABCDEFu);
        run_flags output;
        // Two independent ways to bypass the table: the flag for output, and the ICC button turned
        // off.
        output.table = false;
        QCOMPARE(run(source, in, 1, output)[0], 0xFF0AC84Du);
        in.icc_button = false;
        QCOMPARE(run(source, in, 1)[0], 0xFF0AC84Du);
    }

    void table_is_refilled_in_place()
    {
        display_icc_lut lut;
        const std::uint32_t* entries = lut.entries();
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE adobe = vel::load_adobe_rgb_profile();
        QVERIFY(adobe);
        cmsHTRANSFORM to_adobe =
            cmsCreateTransform(srgb, TYPE_BGRA_8, adobe, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
        QVERIFY(to_adobe);
        lut.update_icc_lut(to_adobe);
        // The transform is released before the entries are read, so the update has to fill the
        // table at once and must not keep the handle.
        cmsDeleteTransform(to_adobe);
        cmsCloseProfile(adobe);
        cmsCloseProfile(srgb);
        QCOMPARE(lut.entries(), entries);
        QVERIFY((entries[0xFF0000] & 0xFFFFFFu) != 0xFF0000u); // sRGB red is not Adobe RGB red
        // Black stays black in both colour spaces. The mask leaves the top byte of the entry out
        // of the comparison.
        QCOMPARE(entries[0] & 0xFFFFFFu, 0u);
        QVERIFY(!lut.is_identity()); // the view must look its colours up
        lut.update_icc_lut(nullptr);
        // Read through the pointer fetched at the start: a null transform restores the identity in
        // the same memory.
        QCOMPARE(entries[0xFF0000] & 0xFFFFFFu, 0xFF0000u);
        QVERIFY(lut.is_identity());
    }

    void visible_area_data()
    {
        QTest::addColumn<QPointF>("p0");
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("exact: last row and column included")
            << QPointF(0, 0) << QPointF(4, 3) << QRect(0, 0, 4, 3);
        QTest::newRow("larger than the image") << QPointF(-2.5, -1) << QPointF(10, 10) << QRect(0, 0, 4, 3);
        // The corner 1.2, 0.5 goes down to 1, 0 and the corner 2.7, 1.5 goes up to 3, 2, which
        // makes a size of 2 x 2. Partly visible pixels are thus included.
        QTest::newRow("aligned outward") << QPointF(1.2, 0.5) << QPointF(2.7, 1.5) << QRect(1, 0, 2, 2);
    }
    void visible_area()
    {
        QFETCH(QPointF, p0);
        QFETCH(QPointF, p1);
        QFETCH(QRect, expected);
        QCOMPARE(display_mapping::visible_area(p0, p1, QSize(4, 3)), expected);
    }

    void display_region_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<bool>("recompute");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("invalid: everything") << QRect() << true << QRect(0, 0, 100, 80);
        // The corner pixels are scaled by 2, not the size: the last pixel of the region is 14, so
        // the result ends at 28.
        QTest::newRow("scaled corners")
            << QRect(5, 5, 10, 10) << true << QRect(QPoint(10, 10), QPoint(28, 28));
        QTest::newRow("clipped") << QRect(40, 30, 50, 50) << true << QRect(QPoint(80, 60), QPoint(99, 79));
        // Column 60 lands at 120, past the last column 99. The empty optional means that nothing
        // needs computing, whereas an invalid region asks for the whole display.
        QTest::newRow("outside: nothing") << QRect(60, 0, 5, 5) << false << QRect();
    }
    void display_region()
    {
        QFETCH(QRect, region);
        QFETCH(bool, recompute);
        QFETCH(QRect, expected);
        const auto r = display_mapping::display_region(region, 2.0, QSize(100, 80));
        QCOMPARE(r.has_value(), recompute);
        if (recompute)
            QCOMPARE(*r, expected);
    }

    void output_area_data()
    {
        QTest::addColumn<bool>("selection_on");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QSize image(1000, 800);
        QTest::newRow("selection off ignores the area")
            << false << QRect(10, 10, 5, 5) << QRect(0, 0, 1000, 800);
        // Without a valid area the selection applies, given as fractions of the image: 0.25 x 1000
        // = 250 and 0.25 x 800 = 200 for the corner, half of each side for the size.
        QTest::newRow("selection rectangle") << true << QRect() << QRect(250, 200, 500, 400);
        QTest::newRow("valid area clipped") << true << QRect(900, -10, 200, 50) << QRect(900, 0, 100, 40);
    }
    void output_area()
    {
        QFETCH(bool, selection_on);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(
            display_mapping::output_area(selection_on, area, QSize(1000, 800), QRectF(0.25, 0.25, 0.5, 0.5)),
            expected);
    }

    // The output of a tile equals the view's computation without hatch and table.
    void output_brightened_as_the_view()
    {
        QImage source = make_image({0xFFC86400u, 0xFFFFFFFFu, 0xFF000000u, 0xFF646464u}, 2);
        display_kernel_input in;
        in.luminance = 12500;
        in.hatching_button = true;
        in.icc_button = true;
        // An all-black table: if the output used it, the result would be black instead of the
        // brightened grey.
        std::vector<std::uint32_t> table(display_icc_lut::entry_count, 0xFF000000u);
        in.icc_lut = table.data();
        // Offsets equal to the area's corner map output pixel (0, 0) to source pixel (1, 1), the
        // grey 0x64. The luminance adds 31.875 to its 100, which rounds to 132 (84).
        in.view_offset_x = 1;
        in.view_offset_y = 1;
        vel::image_unified<vel::image_crossbreed> out(1, 1, false);
        calc_image(access(source), out, QRect(0, 0, 1, 1), QRect(1, 1, 1, 1), true, false, false, in);
        QCOMPARE(QString::number(out.pixel(0, 0), 16), QString::number(0xFF848484u, 16));
    }
};

BL_TEST_MAIN(test_display_kernel)
#include "test_display_kernel.moc"
