/*
 * Compares calc_image with calc_image_scalar bit for bit on generated pictures. Each data row
 * pairs a picture kind with one set of kernel inputs, and the test runs it through four view
 * mappings and five flag sets. Three equally prefilled images take the scalar result, the vector
 * result in a single call and the vector result built from bands, then all are read back and
 * compared. The random generators have fixed seeds, so a failing pixel comes back on the next run.
 */
#include "bl_test_main.h"

#include "app/display_kernel.h"

#include "vel/image/image_threaded_process.h"
#include "vel/image/simd_availability.h"

#include <QImage>

#include <random>
#include <vector>

// The vector rows against the scalar kernel: every pixel alike, over fader
// settings, pictures, mappings and output flags, in one band and in eight.
namespace {

using image_cb = vel::image_unified<vel::image_crossbreed>;

// Pictures of the kinds that take the kernel's branches.
QImage picture(const QString& kind, int w, int h, std::uint32_t seed)
{
    // One number is drawn per pixel whatever the kind, so the same seed, size and kind give the
    // same picture. A kind that no branch names ends in the last one, as "any" does.
    std::mt19937 random(seed);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t noise = random();
            std::uint32_t p = 0;
            // Red is masked after the noise is added, so it can wrap near the right edge: with w =
            // 211, x = 210 gives 253, and noise of 7 makes 260, stored as 4.
            if (kind == "photo") // smooth shading with a little noise, opaque
                p = 0xFF000000u | std::uint32_t((x * 255 / w + (noise & 7)) & 0xFF) << 16
                    | std::uint32_t((y * 255 / h) & 0xFF) << 8 | ((x * y + (noise >> 8 & 15)) & 0xFF);
            else if (kind == "clipped") { // channels at 0, 255 or next to them: the hatch's cases
                // Three bits of noise pick each channel's level. 0 and 255 stand twice in the
                // list, so each comes up about twice as often as the others, and the channels clip
                // independently of one another.
                static constexpr std::uint8_t levels[] = {0, 0, 1, 254, 255, 255, 128, 3};
                p = 0xFF000000u | std::uint32_t(levels[noise & 7]) << 16 | std::uint32_t(levels[noise >> 3 & 7]) << 8
                    | levels[noise >> 6 & 7];
            } else if (kind == "layer") // sparse strokes, most pixels untouched
                p = (noise & 3) ? 0u : noise;
            else // any bytes, alpha too
                p = noise;
            row[x] = p;
        }
    }
    return image;
}

// The result points straight into the QImage's buffer and owns nothing, so the image must outlive
// it. constBits() is used because bits() would detach a shared image and hand out the address of a
// copy.
vel::image_access_argb32 access(const QImage& image)
{
    return {reinterpret_cast<vel::pixel_argb*>(const_cast<uchar*>(image.constBits())), image.width(),
            image.height(), 0};
}

struct mapping
{
    float offset_x;
    float offset_y;
    float scale;
    QRect area;
};

// Collects row by row through pixel(x, y), so two images of the same size give vectors that can be
// compared entry by entry.
std::vector<std::uint32_t> pixels_of(image_cb& image)
{
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y));
    return out;
}

} // namespace

// QTest keeps column values by meta type, so the struct has to be declared as one before addColumn
// and QFETCH name it, and outside any namespace.
Q_DECLARE_METATYPE(display_kernel_input)

class test_display_kernel_rows : public QObject
{
    Q_OBJECT

    std::vector<std::uint32_t> table;

private slots:
    // A QSKIP in initTestCase skips all the tests of the class, so without AVX2 the table below is
    // never built.
    void initTestCase()
    {
        if (!vel::simd_availability::instance().avx2)
            QSKIP("no AVX2 here: calc_image is the scalar kernel itself");
        // A display table that moves every colour, so a wrong index shows.
        std::mt19937 random(7);
        // One entry for each 24-bit colour: 16,777,216 entries of four bytes, 64 MiB. It is filled
        // once and shared by all data rows.
        table.resize(std::size_t(1) << 24);
        for (auto& entry : table)
            entry = random();
    }

    void same_pixels_as_the_scalar_kernel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<display_kernel_input>("in");
        // Each row starts from a default display_kernel_input and the callback changes only what
        // the row is about. The kind goes in front of the name, as in "photo: hatch", which keeps
        // names distinct across the three kinds.
        const auto row = [](const char* name, const QString& kind, auto set) {
            display_kernel_input in;
            set(in);
            QTest::newRow(qPrintable(kind + ": " + name)) << kind << in;
        };
        for (const QString kind : {"photo", "clipped", "any"}) {
            row("faders at 0", kind, [](display_kernel_input&) {});
            row("contrast 1000", kind, [](display_kernel_input& in) { in.contrast = 1000; });
            row("contrast -730", kind, [](display_kernel_input& in) { in.contrast = -730; });
            row("contrast 1000 x8", kind, [](display_kernel_input& in) { in.contrast = 1000; in.contrast_x8 = true; });
            row("contrast -1000 x8", kind, [](display_kernel_input& in) { in.contrast = -1000; in.contrast_x8 = true; });
            row("chroma -1000", kind, [](display_kernel_input& in) { in.chroma = -1000; });
            row("chroma 455 x8", kind, [](display_kernel_input& in) { in.chroma = 455; in.chroma_x8 = true; });
            row("luminance 12500", kind, [](display_kernel_input& in) { in.luminance = 12500; });
            row("luminance -3333 x8", kind, [](display_kernel_input& in) { in.luminance = -3333; in.luminance_x8 = true; });
            row("all three", kind, [](display_kernel_input& in) {
                in.contrast = 250;
                in.chroma = 600;
                in.luminance = -4000;
            });
            // Contrast is set as well, so a kernel that missed the switch would give different
            // pixels from one that obeys it.
            row("eye off", kind, [](display_kernel_input& in) { in.contrast = 500; in.adjustments_on = false; });
            row("hatch", kind, [](display_kernel_input& in) { in.contrast = 400; in.hatching_button = true; });
            row("hatch at ratio 2", kind, [](display_kernel_input& in) {
                in.hatching_button = true;
                in.device_pixel_ratio = 2;
            });
            row("display table", kind, [](display_kernel_input& in) { in.chroma = 200; in.icc_button = true; });
            row("layer", kind, [](display_kernel_input& in) { in.luminance = 900; in.background_rgb = 0x203040; });
        }
    }
    void same_pixels_as_the_scalar_kernel()
    {
        QFETCH(QString, kind);
        QFETCH(display_kernel_input, in);
        const int w = 211, h = 67;
        const QImage source = picture(kind, w, h, 11);
        const QImage layer = picture("layer", w, h, 12);
        // These two are pointers into buffers, so they are set here and not in the data rows: the
        // layer lives only as long as this function, the table as long as the test object.
        in.drawing_layer = access(layer);
        in.icc_lut = table.data();
        const mapping mappings[] = {
            {0, 0, 1, QRect(0, 0, w, h)},
            {-3.5f, -2.25f, 0.37f, QRect(0, 0, w, h)},          // zoomed in, past the top left
            {5.25f, 1.5f, 2.9f, QRect(10, 3, 150, 40)},         // zoomed out, a part of the picture visible
            {-40.0f, 20.0f, 1.0f, QRect(0, 0, w, h)},           // much of the view outside the picture
        };
        for (const mapping& m : mappings) {
            in.view_offset_x = m.offset_x;
            in.view_offset_y = m.offset_y;
            in.view_scale = m.scale;
            // None, each one alone, and all three together. The hatch flag is passed as it is,
            // while the table and layer flags are turned round in the calls: flags = 2 means
            // no_table, so that argument becomes false.
            for (const int flags : {0, 1, 2, 4, 7}) {
                const bool no_hatch = flags & 1, no_table = flags & 2, no_layer = flags & 4;
                // A width that leaves a tail after the groups of eight, and a tile that starts off the grid.
                image_cb scalar(203, 61, false), vector_one(203, 61, false), vector_eight(203, 61, false);
                for (image_cb* dest : {&scalar, &vector_one, &vector_eight})
                    dest->fill(vel::pixel_argb(0x12345678u));
                // 197 columns are 24 groups of eight and a tail of 5. The tile covers x 3 to 199
                // and y 1 to 59, which leaves a border of prefilled pixels on all sides, so a
                // stray write by one kernel shows up too.
                const QRect tile(3, 1, 197, 59);
                calc_image_scalar(access(source), scalar, tile, m.area, no_hatch, !no_table, !no_layer, in);
                calc_image(access(source), vector_one, tile, m.area, no_hatch, !no_table, !no_layer, in);
                vector_eight.data_ptr();
                // Only the tile argument changes from band to band; the visible area stays whole,
                // so the mapping must not depend on where a band begins. All bands have to be
                // finished when this returns, since the image is read next.
                vel::detail::run_rect_bands(tile, false, 8, [&](const QRect& band) {
                    calc_image(access(source), vector_eight, band, m.area, no_hatch, !no_table, !no_layer, in);
                });
                const auto expected = pixels_of(scalar);
                const QString where = QString("scale %1, flags %2").arg(m.scale).arg(flags);
                QVERIFY2(pixels_of(vector_one) == expected, qPrintable(where + ", one band"));
                QVERIFY2(pixels_of(vector_eight) == expected, qPrintable(where + ", eight bands"));
            }
        }
    }
};

BL_TEST_MAIN(test_display_kernel_rows)
#include "test_display_kernel_rows.moc"
