/*
 * Checks the box blur on small images whose expected pixels are either written out by hand or
 * computed by a slow reference. The reference works on plain lists of 32-bit pixels; the images
 * under test are built from such lists and read back into them, so comparisons are exact, with no
 * tolerance. Random input is seeded, which keeps a failure repeatable. The blur changes its image
 * in place, so each variant starts from a fresh image made from the same source.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"

#include "vel/image/blur_box.h"
#include "vel/core/exception.h"
#include "vel/image/simd_availability.h"

#include "platform/cpu_x86.h"

#include <QRandomGenerator>

#include <cmath>

using bl::test::pixel_rows;
using image_cb = vel::image_unified<vel::image_crossbreed>;

namespace {

// v must stay within 0 to 255, or its bits would spill into the neighbouring channel.
std::uint32_t grey(unsigned v)
{
    return 0xFF000000u | v << 16 | v << 8 | v;
}

pixel_rows grey_row(const QList<unsigned>& values)
{
    QList<std::uint32_t> row;
    for (unsigned v : values)
        row.append(grey(v));
    return {row};
}

// The plain definition: every sample the rounded mean of the 2r + 1 samples
// around it, edges repeated, rows first, then columns.
pixel_rows reference_blur(pixel_rows rows, int r, int iterations)
{
    // The width comes from the first row, so there must be at least one row and the rows must be
    // equally long.
    const int h = int(rows.size());
    const int w = int(rows[0].size());
    const auto pass = [r](const QList<std::uint32_t>& line) {
        QList<std::uint32_t> out(line.size());
        const int n = int(line.size());
        for (int i = 0; i < n; ++i) {
            std::uint32_t value = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int sum = 0;
                // Clamping the index repeats the edge sample: for {0, 0, 255} and r = 1 the last
                // position sums 0 + 255 + 255 = 510, which gives 170.
                for (int k = -r; k <= r; ++k)
                    sum += int(line[std::clamp(i + k, 0, n - 1)] >> shift & 0xFF);
                // The divisor 2r + 1 is odd, so a mean never lies exactly halfway between two
                // integers and the rule for ties cannot matter.
                value |= std::uint32_t(std::lround(double(sum) / (2 * r + 1))) << shift;
            }
            out[i] = value;
        }
        return out;
    };
    // Each round starts from the rounded 8-bit samples of the round before; keeping fractions
    // between passes would give different values.
    for (int it = 0; it < iterations; ++it) {
        for (auto& row : rows)
            row = pass(row);
        for (int x = 0; x < w; ++x) {
            QList<std::uint32_t> column;
            for (int y = 0; y < h; ++y)
                column.append(rows[y][x]);
            column = pass(column);
            for (int y = 0; y < h; ++y)
                rows[y][x] = column[y];
        }
    }
    return rows;
}

pixel_rows noise(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    pixel_rows rows;
    for (int y = 0; y < h; ++y) {
        QList<std::uint32_t> row;
        for (int x = 0; x < w; ++x)
            row.append(random.generate());
        rows.append(row);
    }
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(pixel_rows)

class test_blur_box : public QObject
{
    Q_OBJECT
private slots:
    void rows_data()
    {
        QTest::addColumn<pixel_rows>("source");
        QTest::addColumn<int>("radius");
        QTest::addColumn<pixel_rows>("expected");
        QTest::newRow("edge counted twice") << grey_row({0, 0, 255}) << 1 << grey_row({0, 85, 170});
        QTest::newRow("single bright sample spreads") << grey_row({0, 0, 255, 0, 0}) << 1 << grey_row({0, 85, 85, 85, 0});
        // The window holds 11 samples. The left pixel sees 0 six times and 255 five times, 1275 /
        // 11 = 115.9; the right one sees 255 six times, 1530 / 11 = 139.1.
        QTest::newRow("radius beyond the image") << grey_row({0, 255}) << 5 << grey_row({116, 139});
        QTest::newRow("alpha blurred like colour") << pixel_rows{{0x00000000u, 0xFF000000u, 0xFF000000u}} << 1
                                                  << pixel_rows{{0x55000000u, 0xAA000000u, 0xFF000000u}};
    }
    void rows()
    {
        QFETCH(pixel_rows, source);
        QFETCH(int, radius);
        QFETCH(pixel_rows, expected);
        image_cb image = bl::test::crossbreed_from(source);
        image.blur_box(radius, true, false, 1);
        QCOMPARE(bl::test::pixels_of(image), expected);
    }

    void nothing_to_do_leaves_the_image()
    {
        const pixel_rows source = noise(9, 7, 1);
        // One reason to do nothing per entry: zero radius, negative radius, neither direction,
        // zero iterations.
        const QList<std::array<int, 4>> calls{{0, 1, 1, 1}, {-2, 1, 1, 1}, {2, 0, 0, 1}, {2, 1, 1, 0}};
        for (const auto& [radius, horizontal, vertical, iterations] : calls) {
            image_cb image = bl::test::crossbreed_from(source);
            image.blur_box(radius, horizontal, vertical, iterations);
            QCOMPARE(bl::test::pixels_of(image), source);
        }
        // In an image one pixel wide a horizontal window only repeats the pixel itself, so the
        // values must stay, and the tags and the JPEG flag with them.
        image_cb column = bl::test::crossbreed_from({{grey(3)}, {grey(200)}, {grey(9)}});
        column.exif_tags.insert("Orientation", "Horizontal (normal)");
        column.is_jpeg = true;
        column.blur_box(7, true, false, 3);
        QCOMPARE(bl::test::pixels_of(column), (pixel_rows{{grey(3)}, {grey(200)}, {grey(9)}}));
        QVERIFY(column.is_jpeg && column.exif_tags.size() == 1);

        // The mean of equal samples is that same sample, so a rounding bias would show up here and
        // grow over the four iterations.
        image_cb flat = bl::test::crossbreed_from(pixel_rows(16, QList<std::uint32_t>(16, 0x80C0FFEEu)));
        flat.blur_box(5, true, true, 4);
        QCOMPARE(bl::test::pixels_of(flat), pixel_rows(16, QList<std::uint32_t>(16, 0x80C0FFEEu)));
    }

    void other_depths()
    {
        QImage grey8(5, 5, QImage::Format_Grayscale8);
        grey8.fill(40);
        // The one brighter pixel would spread if the 8-bit image were blurred, so equality below
        // shows that it was left alone.
        grey8.setPixel(2, 2, 200);
        image_cb samples(grey8);
        samples.blur_box(2, true, true, 1);
        QCOMPARE(QImage(samples), grey8);
        QImage rgb(5, 5, QImage::Format_RGB888);
        rgb.fill(Qt::red);
        image_cb deep(rgb);
        QVERIFY_THROWS_EXCEPTION(vel::exception, deep.blur_box(2, true, true, 1));
        QCOMPARE(QImage(deep), rgb);
    }

    void variants_match_the_definition_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("threads");
        // The widths lie on and around 16 and 32, so that rows with and without leftover pixels
        // occur. Odd widths use radius 3, even ones radius 1.
        for (const int width : {1, 3, 15, 16, 17, 31, 32, 33, 70})
            for (const int threads : {1, 3})
                QTest::addRow("%d wide, %d threads", width, threads) << width << 11 << (width % 2 ? 3 : 1) << threads;
        QTest::newRow("radius 15") << 40 << 37 << 15 << 2;
        // Bands read rows their neighbours overwrite, also across several bands.
        QTest::newRow("radius 15, 8 bands") << 40 << 37 << 15 << 8;
        // 20 rows over 8 bands leave two or three rows each, so a window of radius 7 reaches past
        // the adjoining band.
        QTest::newRow("bands thinner than the radius") << 33 << 20 << 7 << 8;
        QTest::newRow("more bands than rows") << 17 << 5 << 3 << 8;
        QTest::newRow("one band, radius beyond the image") << 35 << 6 << 9 << 1;
    }
    void variants_match_the_definition()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, radius);
        QFETCH(int, threads);
        bl::test::band_count_scope scope(threads);
        // The thread count is not part of the seed, so rows that differ only in threads must
        // produce the same pixels.
        const pixel_rows source = noise(width, height, quint32(width * 131 + radius));
        const pixel_rows expected = reference_blur(source, radius, 2);

        image_cb sse2 = bl::test::crossbreed_from(source);
        vel::blur_box_bpp4_sse2_crossbreed(sse2, radius, true, true, 2);
        QCOMPARE(bl::test::pixels_of(sse2), expected);

        image_cb dispatched = bl::test::crossbreed_from(source);
        dispatched.blur_box(radius, true, true, 2);
        QCOMPARE(bl::test::pixels_of(dispatched), expected);

        const auto& cpu = FeatureDetector::cpu_x86::instance();
        // The AVX2 variant is called directly and would fault without processor and system
        // support. The skip comes last so that the other two comparisons have already run.
        if (!cpu.HW_AVX2 || !cpu.OS_AVX)
            QSKIP("no AVX2 on this processor");
        image_cb avx2 = bl::test::crossbreed_from(source);
        vel::blur_box_bpp4_avx2_crossbreed(avx2, radius, true, true, 2);
        QCOMPARE(bl::test::pixels_of(avx2), expected);
    }
};

BL_TEST_MAIN(test_blur_box)
#include "test_blur_box.moc"
