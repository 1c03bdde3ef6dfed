/*
 * Checks fast (nearest sample) and bilinear scaling for FreeImage and QImage storage. Small
 * hand-worked grids fix the sampling and rounding rules, then random pixels in many awkward sizes
 * are scaled and compared with plain reference formulas, using 1 band and 8. Numbered images,
 * whose pixels encode their coordinates, show which source pixel a result came from. Further tests
 * cover what a result inherits from its source, which inputs are refused, and scaling into an
 * image that is kept between calls.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"
#include "scaling_reference.h"

#include "vel/core/toolkit_assert.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <QRandomGenerator>

#include <vector>

using bl::test::pixel_rows;
using image_fi = vel::image_unified<vel::image_freeimage>;
using image_cb = vel::image_unified<vel::image_crossbreed>;

namespace {

// Every pixel names its own position: opaque, row in bits 12-23, column in bits 0-11.
std::uint32_t position(int x, int y)
{
    // Unique while both coordinates stay below 4096; position(1, 1) is 0xFF001001. A larger column
    // runs into the row bits, so the tests with 40000 columns compare with the source's own pixel
    // instead of calling this.
    return 0xFF000000u | std::uint32_t(y) << 12 | std::uint32_t(x);
}

template<class Image>
Image numbered(int w, int h)
{
    Image image(w, h, false);
    for (int y = 0; y < h; ++y) {
        // Rows are found through the stride, which may be larger than the width times 4. The cast
        // makes the product pointer-sized before it is added.
        auto* row = reinterpret_cast<std::uint32_t*>(image.data_ptr() + std::ptrdiff_t(y) * image.bytes_per_line());
        for (int x = 0; x < w; ++x)
            row[x] = position(x, y);
    }
    return image;
}

std::uint32_t at(const image_fi& image, int x, int y)
{
    return image.get(x, y).value;
}

std::uint32_t at(const image_cb& image, int x, int y)
{
    return image.pixel(x, y);
}

pixel_rows random_rows(int w, int h, bool grey, QRandomGenerator& random)
{
    // Grey samples stay within 0 to 255 to fit one byte; otherwise all 32 bits are random, alpha
    // included.
    pixel_rows rows(h, QList<std::uint32_t>(w));
    for (auto& row : rows)
        for (auto& v : row)
            v = grey ? random.bounded(256u) : random.generate();
    return rows;
}

// A QImage over a buffer of exactly its rows, so reading past the last pixel trips the address sanitizer.
struct tight_crossbreed
{
    // Holds the memory that the image refers to, so it must live as long as the image does. Being
    // declared first, it is destroyed last.
    std::vector<std::uint32_t> pixels;
    image_cb image;

    explicit tight_crossbreed(const pixel_rows& rows)
    {
        // Needs at least one row, and rows of equal length. All pixels are inserted before the
        // image takes the address, since a growing vector may move its memory.
        const int w = int(rows[0].size());
        for (const auto& row : rows)
            pixels.insert(pixels.end(), row.begin(), row.end());
        image = image_cb(QImage(reinterpret_cast<uchar*>(pixels.data()), w, int(rows.size()), w * 4, QImage::Format_ARGB32));
    }
};

// Awkward source sizes with targets that shrink, enlarge and do both by factors that are not whole.
QList<std::pair<QSize, QSize>> awkward_cases()
{
    QList<std::pair<QSize, QSize>> cases;
    for (const int w : {1, 2, 3, 7, 15, 16, 17, 33}) {
        for (const int h : {1, 3, 5, 9, 13}) {
            const QSize source(w, h);
            // Whole-number division makes the factors uneven: a 7 × 5 source gets the targets 7 ×
            // 5, 4 × 3, 2 × 1, 17 × 13, 11 × 3 and 3 × 12. For tiny sources a side can come out as
            // 0, which expandedTo raises to 1.
            for (const QSize target : {QSize(w, h), QSize(w * 2 / 3, h * 3 / 5), QSize(w * 2 / 7, h / 3),
                                       QSize(w * 7 / 3 + 1, h * 5 / 2 + 1), QSize(w * 3 / 2 + 1, h * 2 / 3),
                                       QSize(w / 2, h * 9 / 4 + 1)})
                cases.append({source, target.expandedTo(QSize(1, 1))});
        }
    }
    for (const QSize target : {QSize(40000, 7), QSize(26667, 7), QSize(13333, 1), QSize(40003, 2), QSize(9999, 5)})
        cases.append({QSize(40000, 3), target});
    return cases;
}

QString first_difference(const pixel_rows& actual, const pixel_rows& expected)
{
    // Row lengths are compared through the first row alone, so both grids must be rectangular. An
    // empty result means that they are equal.
    if (actual.size() != expected.size() || (!actual.isEmpty() && actual[0].size() != expected[0].size()))
        return QStringLiteral("size differs");
    for (int y = 0; y < actual.size(); ++y)
        for (int x = 0; x < actual[y].size(); ++x)
            if (actual[y][x] != expected[y][x])
                return QStringLiteral("(%1, %2) is %3, not %4").arg(x).arg(y).arg(actual[y][x], 8, 16, QChar('0')).arg(expected[y][x], 8, 16, QChar('0'));
    return {};
}

} // namespace

// Lets whole pixel grids be columns of a data table. The macro has to stand at global scope, hence
// its place outside the unnamed namespace.
Q_DECLARE_METATYPE(pixel_rows)

class test_image_scaling : public QObject
{
    Q_OBJECT
private slots:
    void fast_freeimage_samples()
    {
        const image_fi big = numbered<image_fi>(4000, 4000);
        const image_fi small = big.scaled_fast(1000, 1000);
        QCOMPARE(small.width(), 1000);
        // The FreeImage samples fit the index times the step, rounded down, plus 1. With a step of
        // 4, index 0 gives 1 and index 999 gives 3997.
        QCOMPARE(at(small, 0, 0), position(1, 1));
        QCOMPARE(at(small, 999, 999), position(3997, 3997));

        const image_fi doubled = numbered<image_fi>(100, 100).scaled_fast(200, 200);
        QCOMPARE(at(doubled, 0, 0), position(1, 1));
        // With a step of 0.5, index 199 would give 99 + 1 = 100, one past the end, so it is held
        // at the last pixel, 99.
        QCOMPARE(at(doubled, 199, 199), position(99, 99));
    }

    void fast_freeimage_sizes()
    {
        image_fi source = numbered<image_fi>(100, 100);
        source.is_raw = true;
        source.exif_tags.insert("Orientation", "Rotate 180");
        // A requested side of 0 becomes 10 in FreeImage storage, while the same request gives a
        // single pixel in QImage storage.
        const image_fi fallback = source.scaled_fast(0, 0);
        QCOMPARE(fallback.width(), 10);
        QCOMPARE(fallback.height(), 10);
        QVERIFY(fallback.is_raw);
        QCOMPARE(fallback.exif_tags, source.exif_tags);
        QVERIFY(fallback.profile && fallback.transform); // sRGB for a source without profile

        // A source 2 pixels wide comes back at its own size whatever is asked for; one of 3 × 3 is
        // already scaled.
        const image_fi narrow = numbered<image_fi>(2, 500).scaled_fast(50, 50);
        QCOMPARE(narrow.width(), 2);
        QCOMPARE(narrow.height(), 500);
        QCOMPARE(numbered<image_fi>(3, 3).scaled_fast(6, 6).width(), 6);
    }

    void fast_crossbreed()
    {
        const image_cb source = numbered<image_cb>(100, 100);
        const image_cb dot = source.scaled_fast(0, 0);
        QCOMPARE(dot.size(), QSize(1, 1));
        QCOMPARE(at(dot, 0, 0), position(0, 0));
        // QImage storage samples without the extra 1: 29 × 100 / 30 is 96.67, rounded down to 96.
        // The two storages therefore have separate references for fast scaling.
        QCOMPARE(at(source.scaled_fast(30, 100), 29, 0), position(96, 0));
        QVERIFY(image_cb().scaled_fast(5, 5).isNull());
    }

    void bilinear_lines_data()
    {
        QTest::addColumn<pixel_rows>("source");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<pixel_rows>("expected");
        // Shrinking averages the covered stretch. Each target pixel covers 1.5 source pixels, so
        // the first is (0 + 0.5 × 255) / 1.5 = 85, or 0x55. Colour is not weighted by alpha, so
        // the transparent pixel counts in full.
        QTest::newRow("alpha averaged like colour") << pixel_rows{{0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}} << 2 << 1
                                                   << pixel_rows{{0x55555555u, 0xFFFFFFFFu}};
        // The middle pixel gives half its weight to each side: (48 + 0.5 × 96) / 1.5 = 64 and (0.5
        // × 96 + 192) / 1.5 = 160, which are 0x40 and 0xA0.
        QTest::newRow("3 to 2 splits the middle") << pixel_rows{{0xFF000030u, 0xFF000060u, 0xFF0000C0u}} << 2 << 1
                                                 << pixel_rows{{0xFF000040u, 0xFF0000A0u}};
        // A horizontal pair 0, 1 rounds up to 1 before the vertical pass.
        QTest::newRow("4x4 to 2x2 rounds after each pass")
            << pixel_rows{{0, 1, 8, 8}, {0, 1, 8, 8}, {4, 4, 0, 0}, {5, 5, 0, 0}} << 2 << 2 << pixel_rows{{1, 8}, {5, 0}};
        // Target pixels sit at 0, 0.5, 1 and 1.5 in the source. That gives 0, then 100 halfway to
        // 200, then 200; the last has no right neighbour and repeats the edge.
        QTest::newRow("2 to 4 interpolates without a half-pixel shift")
            << pixel_rows{{0x00000000u, 0xC8C8C8C8u}} << 4 << 1
            << pixel_rows{{0x00000000u, 0x64646464u, 0xC8C8C8C8u, 0xC8C8C8C8u}};
        QTest::newRow("1x1 enlarged fills everything") << pixel_rows{{0x12345678u}} << 3 << 2
                                                      << pixel_rows(2, QList<std::uint32_t>(3, 0x12345678u));
        QTest::newRow("equal size is identical") << pixel_rows{{1, 2, 3}, {4, 5, 6}} << 3 << 2 << pixel_rows{{1, 2, 3}, {4, 5, 6}};
    }
    void bilinear_lines()
    {
        QFETCH(pixel_rows, source);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(pixel_rows, expected);
        // Unlike fast scaling, bilinear scaling must give the same pixels in both storages.
        QCOMPARE(bl::test::pixels_of(bl::test::freeimage_from(source).scaled_bilinear(w, h)), expected);
        QCOMPARE(bl::test::pixels_of(bl::test::crossbreed_from(source).scaled_bilinear(w, h)), expected);
    }

    void bilinear_keeps_what_the_source_carries()
    {
        image_fi source = bl::test::freeimage_from({{1, 2}, {3, 4}});
        void* wide = bl::test::make_wide_red_profile();
        source.set_icc_profile(wide);
        // Closed before any scaling, so the image must manage with what it took from the profile
        // when it was set.
        cmsCloseProfile(wide);
        source.is_tiff = true;
        source.exif_tags.insert("ColorSpace", "Uncalibrated");
        // An equal size is still a full request: the flag, tags and profile must arrive as they do
        // for a real change of size.
        const image_fi same = source.scaled_bilinear(2, 2);
        QVERIFY(same.is_tiff);
        QCOMPARE(same.exif_tags, source.exif_tags);
        QCOMPARE(FreeImage_GetICCProfile(same.bitmap)->size, FreeImage_GetICCProfile(source.bitmap)->size);
        // Zero and negative sides both fall back to 10, as in fast scaling.
        QCOMPARE(source.scaled_bilinear(0, -3).width(), 10);
        QCOMPARE(source.scaled_bilinear(0, -3).height(), 10);
    }

    void bilinear_grey_samples()
    {
        const image_fi grey = bl::test::grey_from({{10, 20, 30}, {40, 50, 60}});
        const image_fi same = grey.scaled_bilinear(3, 2);
        // Grey stays at one byte per pixel and is not widened to colour.
        QCOMPARE(same.bytes_per_pixel(), 1);
        QCOMPARE(bl::test::pixels_of(same), (pixel_rows{{10, 20, 30}, {40, 50, 60}}));
        const image_fi dot = bl::test::grey_from({{77}}).scaled_bilinear(5, 3);
        QCOMPARE(bl::test::pixels_of(dot), pixel_rows(3, QList<std::uint32_t>(5, 77)));
    }

    void bilinear_wide_source_stays_in_bounds()
    {
        const image_cb wide = numbered<image_cb>(40000, 10);
        const image_cb taller = wide.scaled_bilinear(40000, 20);
        QCOMPARE(at(taller, 39999, 0), wide.pixel(39999, 0));
        // Row 19 of 20 lies at 9.5 in a source of 10 rows. There is no row 10 to blend with, so
        // the result is row 9 unchanged, and the columns map one to one.
        QCOMPARE(at(taller, 33000, 19), wide.pixel(33000, 9));
        const image_fi fi_wide = numbered<image_fi>(40000, 4);
        QCOMPARE(at(fi_wide.scaled_bilinear(40000, 8), 39999, 7), at(fi_wide, 39999, 3));
    }

    void bilinear_refuses_other_pixel_sizes()
    {
        image_fi rgb;
        rgb.bitmap = FreeImage_Allocate(4, 4, 24);
        QVERIFY_THROWS_EXCEPTION(vel::toolkit_assert_failure, rgb.scaled_bilinear(2, 2));
        // An empty FreeImage source is refused by an assertion here, whereas fast scaling of an
        // empty QImage source returns a null image.
        QVERIFY_THROWS_EXCEPTION(vel::toolkit_assert_failure, image_fi().scaled_bilinear(2, 2));
        QImage rgb16(4, 4, QImage::Format_RGB16);
        QVERIFY_THROWS_EXCEPTION(vel::toolkit_assert_failure, image_cb(rgb16).scaled_bilinear(2, 2));
    }
    // Both kernels of both storages against the plain per-pixel formulas, band counts 1 and 8.
    void kernels_match_reference_data()
    {
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("threads");
        for (const int threads : {1, 8}) {
            QTest::addRow("fast, FreeImage, %d threads", threads) << "fast" << "freeimage" << 4 << threads;
            QTest::addRow("fast, QImage, %d threads", threads) << "fast" << "crossbreed" << 4 << threads;
            QTest::addRow("bilinear, FreeImage ARGB, %d threads", threads) << "bilinear" << "freeimage" << 4 << threads;
            QTest::addRow("bilinear, FreeImage grey, %d threads", threads) << "bilinear" << "freeimage" << 1 << threads;
            QTest::addRow("bilinear, QImage, %d threads", threads) << "bilinear" << "crossbreed" << 4 << threads;
        }
    }
    void kernels_match_reference()
    {
        QFETCH(QString, kernel);
        QFETCH(QString, storage);
        QFETCH(int, channels);
        QFETCH(int, threads);
        // The number of bands may change how the work is divided but not one pixel of the result.
        bl::test::band_count_scope scope(threads);
        // The fixed seed makes a failure repeatable and gives the runs with 1 and 8 bands the same
        // pixels.
        QRandomGenerator random(0x5ca1ab1eu);
        const bool fast = kernel == "fast";
        for (const auto& [from, to] : awkward_cases()) {
            if (channels == 1 && from.width() > 1000)
                continue; // the wide case is about 4-byte rows
            const pixel_rows source = random_rows(from.width(), from.height(), channels == 1, random);
            pixel_rows actual;
            if (storage == "crossbreed") {
                // Built anew for each case and kept alive until the scaled pixels have been copied
                // out, because the image has no pixels of its own.
                const tight_crossbreed image(source);
                actual = bl::test::pixels_of(fast ? image.image.scaled_fast(to.width(), to.height())
                                                  : image.image.scaled_bilinear(to.width(), to.height()));
            } else {
                const image_fi image = channels == 1 ? bl::test::grey_from(source) : bl::test::freeimage_from(source);
                actual = bl::test::pixels_of(fast ? image.scaled_fast(to.width(), to.height())
                                                  : image.scaled_bilinear(to.width(), to.height()));
            }
            const pixel_rows expected = !fast ? bl::test::bilinear_reference(source, to.width(), to.height(), channels)
                : storage == "crossbreed" ? bl::test::fast_crossbreed_reference(source, to.width(), to.height())
                                          : bl::test::fast_freeimage_reference(source, to.width(), to.height());
            // One data row runs through some 240 size pairs, so the message has to name both sizes
            // as well as the differing pixel.
            const QString difference = first_difference(actual, expected);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1x%2 to %3x%4: %5")
                                     .arg(from.width()).arg(from.height()).arg(to.width()).arg(to.height()).arg(difference)));
        }
    }

    // Results written into a kept image equal the fresh ones; the kept
    // pixels are reused while the size stays, made anew when it changes.
    void kept_results_data()
    {
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("storage");
        for (const char* kernel : {"fast", "bilinear"})
            for (const char* storage : {"freeimage", "crossbreed"})
                QTest::addRow("%s, %s", kernel, storage) << kernel << storage;
    }
    void kept_results()
    {
        QFETCH(QString, kernel);
        QFETCH(QString, storage);
        bl::test::band_count_scope scope(8);
        QRandomGenerator random(77);
        const pixel_rows source = random_rows(61, 43, false, random);
        const bool fast = kernel == "fast";
        // In the second branch the temporary owner of the pixels lives until check_kept returns,
        // which is long enough for the image taken from it.
        if (storage == "freeimage")
            check_kept(bl::test::freeimage_from(source), fast);
        else
            check_kept(tight_crossbreed(source).image, fast);
    }

private:
    template<class Image>
    static void check_kept(const Image& image, bool fast)
    {
        // Starts empty, so the first call has to create the pixels and the second, at the same
        // size, must find them usable.
        Image kept;
        const auto into = [&](QSize to) {
            fast ? image.scaled_fast_into(kept, to.width(), to.height())
                 : image.scaled_bilinear_into(kept, to.width(), to.height());
        };
        const auto fresh = [&](QSize to) {
            return fast ? image.scaled_fast(to.width(), to.height()) : image.scaled_bilinear(to.width(), to.height());
        };
        into(QSize(150, 97));
        const unsigned char* pixels = kept.data_ptr();
        into(QSize(150, 97));
        QCOMPARE(kept.data_ptr(), pixels);
        // Keeps the size once, then shrinks the 61 × 43 source, then enlarges it again. Pixels or
        // dimensions left from the previous round would differ from the fresh result.
        for (const QSize to : {QSize(150, 97), QSize(20, 13), QSize(150, 97)}) {
            into(to);
            QCOMPARE(bl::test::pixels_of(kept), bl::test::pixels_of(fresh(to)));
        }
    }
};

BL_TEST_MAIN(test_image_scaling)
#include "test_image_scaling.moc"
