/*
 * Checks that a photo loaded upright has the pixels, resolution and profile of one decoded first
 * and turned afterwards. Test pictures are generated into a temporary directory shared by the test
 * functions, and the orientation comes from orientation_tags objects that stand in for the file's
 * own tags while they live. One group compares the turn done during loading with
 * correct_orientation(), another checks the quarter turns and the bitmaps prepared for them. The
 * last covers load_for_box(), whose reduced decode is measured against the whole picture averaged
 * block by block.
 */
#include "bl_test_main.h"

#include "image_test_files.h"
#include "image_test_helpers.h"
#include "vel/image/adobe_rgb_profile.h"
#include "vel/image/background_image_loader.h"
#include "vel/image/metadata_bridge.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using image_fi = vel::image_unified<vel::image_freeimage>;

// Without its creation date (header bytes 24 to 35): sRGB is made afresh for each load.
QByteArray embedded_profile(const image_fi& image)
{
    // A bitmap without a profile gives an empty array, so two images without one compare as equal.
    const FIICCPROFILE* p = FreeImage_GetICCProfile(image.bitmap);
    QByteArray bytes = p && p->data ? QByteArray(static_cast<const char*>(p->data), qsizetype(p->size)) : QByteArray();
    // The date ends at byte 35, so shorter data has no complete date to blank and is returned
    // unchanged.
    if (bytes.size() >= 36)
        bytes.replace(24, 12, QByteArray(12, '\0'));
    return bytes;
}

} // namespace

// Loading a photo upright: the turn done while widening and the shrunk decode
// for thumbnails.
class test_image_upright_load : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A 24-bit JPEG of pseudo-random pixels, 96 by 48 dpi.
    QString noisy_jpeg(const QString& name, int w, int h, const QByteArray& icc)
    {
        // The bytes come from an xorshift generator with a fixed seed, so a given size yields the
        // same picture on each run. The seed must not be zero, because the generator would then
        // give zeros for ever. Noise has no symmetry that could hide a misplaced pixel.
        FIBITMAP* rgb = FreeImage_Allocate(w, h, 24);
        std::uint32_t v = 2463534242u;
        for (int y = 0; y < h; ++y) {
            BYTE* row = FreeImage_GetScanLine(rgb, y);
            for (int x = 0; x < w * 3; ++x) {
                v ^= v << 13, v ^= v >> 17, v ^= v << 5;
                row[x] = BYTE(v);
            }
        }
        // 3780 and 1890 dots per metre are 96 and 48 dpi. The two differ so that a quarter turn
        // that forgets to swap them is noticed.
        FreeImage_SetDotsPerMeterX(rgb, 3780);
        FreeImage_SetDotsPerMeterY(rgb, 1890);
        const QString file = dir.filePath(name);
        const bool written = image_test_files::write_bitmap(rgb, file, FIF_JPEG, 90, icc);
        FreeImage_Unload(rgb);
        // An empty name tells the caller that writing failed.
        return written ? file : QString();
    }

    // "photo": smooth shading with fine texture; "edges": hard-edged squares
    // 29 pixels wide crossed by one-pixel lines. No chroma subsampling, so a
    // block's mean is what the reduced decode gives.
    QString sample_jpeg(const QString& kind, QSize size)
    {
        // The name holds the kind but not the size, so a kind has to be asked for with one size
        // throughout a run: a second size would get the first file back. Reusing the file saves
        // encoding the large picture again for each orientation.
        const QString file = dir.filePath(kind + ".jpg");
        if (QFileInfo::exists(file))
            return file;
        FIBITMAP* rgb = FreeImage_Allocate(size.width(), size.height(), 24);
        for (int y = 0; y < size.height(); ++y) {
            // FreeImage keeps rows bottom-up.
            BYTE* row = FreeImage_GetScanLine(rgb, size.height() - 1 - y);
            for (int x = 0; x < size.width(); ++x, row += 3) {
                if (kind == "photo") {
                    // The texture adds at most 6 either way, which keeps red within 24 to 225,
                    // green within 34 to 215 and blue within 68 to 188. The casts to BYTE
                    // therefore do not wrap and make no unintended edges.
                    const double texture = 6 * std::sin(x * 0.9) * std::cos(y * 1.3);
                    row[FI_RGBA_RED] = BYTE(30 + x * 190 / size.width() + texture);
                    row[FI_RGBA_GREEN] = BYTE(40 + y * 170 / size.height() - texture);
                    row[FI_RGBA_BLUE] = BYTE(128 + 60 * std::sin(x / 97.0) * std::cos(y / 61.0));
                } else {
                    // The squares alternate like a chessboard: x = 30, y = 0 gives 1 + 0 and is
                    // light. Light lines run down each 101st column from 50 and along each 89th
                    // row from 44. None of these periods is a multiple of 8, so the edges fall at
                    // changing places within the decoder's blocks.
                    const bool light = (x / 29 + y / 29) % 2 == 1 || x % 101 == 50 || y % 89 == 44;
                    row[FI_RGBA_RED] = light ? 225 : 25;
                    row[FI_RGBA_GREEN] = light ? 210 : 40;
                    row[FI_RGBA_BLUE] = light ? 190 : 60;
                }
            }
        }
        const bool written = image_test_files::write_bitmap(rgb, file, FIF_JPEG, 95 | JPEG_SUBSAMPLING_444);
        FreeImage_Unload(rgb);
        return written ? file : QString();
    }

    // Every pixel the mean of its d x d block of the stored picture; blocks
    // beyond the edges repeat the edge pixels, as the encoder pads them.
    static void make_block_means(image_fi& image, int d)
    {
        // The blocks are counted from the top left of the stored picture, so this has to run
        // before the picture is turned. A turn can bring the partial blocks to the near edges,
        // where counting from the corner would cut the picture differently.
        const int w = image.width(), h = image.height();
        const image_fi source = image;
        for (int by = 0; by < h; by += d)
            for (int bx = 0; bx < w; bx += d) {
                int sum[4] = {};
                for (int y = by; y < by + d; ++y)
                    for (int x = bx; x < bx + d; ++x) {
                        // Coordinates past the edge are held at the last column or row. With w =
                        // 2403 and d = 8 the last block covers 2400 to 2407, so column 2402 is
                        // read six times, once for itself and five times as padding.
                        const std::uint32_t p = source.get(std::min(x, w - 1), std::min(y, h - 1)).value;
                        for (int c = 0; c < 4; ++c)
                            sum[c] += int(p >> (8 * c) & 0xFF);
                    }
                std::uint32_t mean = 0;
                // Adding half the divisor rounds to the nearest: for d = 8 that is 32 before
                // dividing by 64.
                for (int c = 0; c < 4; ++c)
                    mean |= std::uint32_t((sum[c] + d * d / 2) / (d * d)) << (8 * c);
                // Reading goes past the edge but writing must not, so the block is cut to the
                // picture here.
                for (int y = by; y < std::min(by + d, h); ++y)
                    for (int x = bx; x < std::min(bx + d, w); ++x)
                        image.get(x, y).value = mean;
            }
    }

    // The mean and the largest difference are in steps of 0 to 255. The two shares are fractions
    // from 0 to 1, which the log message multiplies by 100.
    struct channel_differences
    {
        double mean = 0;
        int largest = 0;
        double share_differing = 0;
        double share_above_32 = 0;
    };

    // Over the colour channels of two images of one size.
    static channel_differences differences(const image_fi& a, const image_fi& b)
    {
        channel_differences d;
        if (a.width() != b.width() || a.height() != b.height()) {
            // Images of different size cannot be compared pixel by pixel. 256 is more than two
            // bytes can differ by, so a limit on largest is sure to fail; the other figures stay
            // 0.
            d.largest = 256;
            return d;
        }
        long total = 0, differing = 0, above = 0, count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                for (int c = 0; c < 3; ++c) {
                    // Shifting by 8 * c picks one byte of the pixel. c stops at 2, which leaves
                    // out alpha in the top byte.
                    const int difference = std::abs(int(a.get(x, y).value >> (8 * c) & 0xFF)
                                                    - int(b.get(x, y).value >> (8 * c) & 0xFF));
                    total += difference;
                    differing += difference > 0;
                    above += difference > 32;
                    d.largest = std::max(d.largest, difference);
                    ++count;
                }
        d.mean = double(total) / double(count);
        d.share_differing = double(differing) / double(count);
        d.share_above_32 = double(above) / double(count);
        return d;
    }

private slots:
    // Every orientation, with and without an embedded profile, at 1 and 8
    // threads, against decoding and then turning the picture step by step.
    void upright_load_matches_turning_after_decoding_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("with_profile");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QSize>("size");
        // Each text is what the load finds as its orientation tag, and the code beside it is what
        // correct_orientation() gets for the reference. The two must describe the same turn, or
        // the comparison fails for a reason that has nothing to do with loading.
        const QList<QPair<QString, int>> orientations{{"Rotate 270 CW", 6},
                                                      {"Rotate 90 CW", 8},
                                                      {"Mirror horizontal and rotate 270 CW", 5},
                                                      {"Rotate 180", 3},
                                                      {"Horizontal (normal)", 0}};
        // Five orientations, with and without a profile, at two thread counts make 20 rows. 131
        // and 77 are both odd.
        for (const auto& [text, code] : orientations)
            for (const bool profile : {false, true})
                for (const int threads : {1, 8})
                    QTest::addRow("%s, %s, %d threads", qPrintable(text), profile ? "profile" : "no profile", threads)
                        << text << code << profile << threads << QSize(131, 77);
        // Rows that end on a tile: their last pixels are read one at a time.
        QTest::newRow("Rotate 270 CW, tile wide") << "Rotate 270 CW" << 6 << false << 1 << QSize(128, 66);
        QTest::newRow("Rotate 90 CW, tile wide") << "Rotate 90 CW" << 8 << false << 1 << QSize(128, 66);
        // Larger than the cache: the turned pixels go past it.
        QTest::newRow("Rotate 270 CW, large") << "Rotate 270 CW" << 6 << true << 8 << QSize(2111, 2053);
        // 2111 x 2053 pixels of four bytes are about 17 MB.
        QTest::newRow("Rotate 90 CW, large") << "Rotate 90 CW" << 8 << false << 8 << QSize(2111, 2053);
    }
    void upright_load_matches_turning_after_decoding()
    {
        QFETCH(QString, orientation);
        QFETCH(int, code);
        QFETCH(bool, with_profile);
        QFETCH(int, threads);
        QFETCH(QSize, size);
        // The thread count holds until the end of the test and so covers the reference and the
        // load under test alike.
        bl::test::band_count_scope scope(threads);
        // Partial tiles of the turn in both directions.
        const QString file = noisy_jpeg("noise.jpg", size.width(), size.height(),
                                        with_profile ? vel::adobe_rgb_profile_bytes() : QByteArray());
        QVERIFY(!file.isEmpty());

        // The reference is decoded with an empty tag map, so nothing turns it before
        // correct_orientation() does.
        image_fi stepwise(vel::image_freeimage(file, false, vel::exif_tag_map{}));
        stepwise.correct_orientation(code, true);
        // The tags must exist before load() runs, since the load takes the orientation from them.
        bl::test::orientation_tags tags(orientation);
        image_fi upright;
        QVERIFY(upright.load(file, false, false, true));

        // The tag keeps its original text after the turn, so it cannot be used to tell whether the
        // pixels are already upright.
        QCOMPARE(upright.exif_tags.value("Orientation"), orientation);
        QCOMPARE(upright.bytes_per_pixel(), 4);
        QCOMPARE(bl::test::pixels_of(upright), bl::test::pixels_of(stepwise));
        // For quarter turns this checks that the horizontal and vertical resolution were swapped
        // along with the pixels.
        QCOMPARE(FreeImage_GetDotsPerMeterX(upright.bitmap), FreeImage_GetDotsPerMeterX(stepwise.bitmap));
        QCOMPARE(FreeImage_GetDotsPerMeterY(upright.bitmap), FreeImage_GetDotsPerMeterY(stepwise.bitmap));
        QCOMPARE(embedded_profile(upright), embedded_profile(stepwise));
        // This holds for the rows without an embedded profile too: the load provides a profile and
        // both transforms in either case.
        QVERIFY(upright.profile && upright.transform && upright.transform_reverse);
    }

    // Turns of images larger than the cache go another way to memory.
    void large_quarter_turns_data()
    {
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<int>("threads");
        for (const bool clockwise : {true, false})
            for (const int threads : {1, 8})
                QTest::addRow("%s, %d threads", clockwise ? "clockwise" : "counter-clockwise", threads)
                    << clockwise << threads;
    }
    void large_quarter_turns()
    {
        QFETCH(bool, clockwise);
        QFETCH(int, threads);
        bl::test::band_count_scope scope(threads);
        const int w = 2111, h = 2053; // 17 MB, partial tiles both ways
        // Gives each pixel its own value, so that a misplaced one cannot pass for the right one.
        // Both coordinates are below 4096: y fills the low 12 bits and x the next 12, with 0x5A on
        // top. For x = 1, y = 2 that is 0x5A001002.
        const auto value = [](int x, int y) { return std::uint32_t(x) << 12 ^ std::uint32_t(y) ^ 0x5A000000u; };
        vel::image_freeimage image(w, h, false);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.data_row(y));
            for (int x = 0; x < w; ++x)
                row[x] = value(x, y);
        }
        clockwise ? image.rotate_90() : image.rotate_270();
        // A quarter turn swaps the sides, so from here on rows are counted up to w and columns up
        // to h.
        QCOMPARE(image.width(), h);
        QCOMPARE(image.height(), w);
        // Mismatches are counted and compared once at the end, as a QCOMPARE for each of the 4.3
        // million pixels would be slow.
        int wrong = 0;
        for (int ty = 0; ty < w; ++ty) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.data_row(ty));
            for (int tx = 0; tx < h; ++tx) {
                // Finds the source pixel that belongs at (tx, ty). Clockwise, the new top left
                // comes from the old bottom left, (0, 2052); counter-clockwise it comes from the
                // old top right, (2110, 0).
                const int x = clockwise ? ty : w - 1 - ty;
                const int y = clockwise ? h - 1 - tx : tx;
                wrong += row[tx] != value(x, y);
            }
        }
        QCOMPARE(wrong, 0);
    }

    // A bitmap made for the turn beforehand is used only when it has the
    // turned size (the file may have changed in between); else a new one is.
    void prepared_turn_targets_data()
    {
        QTest::addColumn<QSize>("prepared");
        // The file is 70 x 45, so a quarter turn needs 45 x 70. The second size has the right
        // number of pixels but the wrong shape, and the third is one short on each side.
        QTest::newRow("fits") << QSize(45, 70);
        QTest::newRow("not turned") << QSize(70, 45);
        QTest::newRow("smaller") << QSize(44, 69);
    }
    void prepared_turn_targets()
    {
        QFETCH(QSize, prepared);
        const QString file = noisy_jpeg("prepared.jpg", 70, 45, {});
        QVERIFY(!file.isEmpty());
        // The planned bitmap has the sides swapped although the file carries no orientation. It
        // belongs to the caller here, who unloads it after looking at its size.
        FIBITMAP* planned = vel::image_freeimage::allocate_turn_target(file);
        QVERIFY(planned);
        QCOMPARE(QSize(int(FreeImage_GetWidth(planned)), int(FreeImage_GetHeight(planned))), QSize(45, 70));
        FreeImage_Unload(planned);

        image_fi expected;
        // The reference goes through the same finishing step with orientation 6 but without a
        // prepared bitmap, so the load makes its own. Each finish_load() gets a decode of its own.
        QVERIFY(expected.finish_load(vel::image_freeimage::decode_file(file, false, 0), file, {}, 6));
        image_fi turned;
        // Allocated by hand instead of by allocate_turn_target(), so that it can have a size that
        // does not suit the file. It is handed to finish_load() and not unloaded here in any of
        // the rows.
        FIBITMAP* target = FreeImage_AllocateT(FIT_BITMAP, prepared.width(), prepared.height(), 32);
        QVERIFY(turned.finish_load(vel::image_freeimage::decode_file(file, false, 0), file, {}, 6, target));
        QCOMPARE(QSize(turned.width(), turned.height()), QSize(45, 70));
        QCOMPARE(bl::test::pixels_of(turned), bl::test::pixels_of(expected));
    }

    // Only 24-bit JPEG decodes are turned while widening.
    void no_turn_target_for_other_files()
    {
        const QString png = dir.filePath("plain.png");
        QVERIFY(image_test_files::quadrants(40, 30).save(png));
        QVERIFY(!vel::image_freeimage::allocate_turn_target(png));
        QVERIFY(!vel::image_freeimage::allocate_turn_target(dir.filePath("missing.jpg")));
    }

    void load_for_box_decodes_shrunk_data()
    {
        QTest::addColumn<QSize>("file_size");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSize>("whole");
        const QSize file(1203, 803);
        // The decode's blocks stay within half the spacing of the box's samples, turned or not.
        QTest::newRow("by 2") << QSize(1000, 667) << "jpg" << "" << QSize(150, 100) << QSize(500, 334) << QSize(1000, 667);
        // The picture is fitted to a height of 100, so the samples lie 8.03 pixels apart and half
        // of that admits blocks of 4. The reduced sides round up: 1203 / 4 is 300.75 and gives
        // 301, 803 / 4 gives 201.
        QTest::newRow("by 4") << file << "jpg" << "" << QSize(150, 100) << QSize(301, 201) << file;
        // Sizes are those after the turn. The upright picture is 1203 high, so samples for a
        // height of 100 lie 12.03 apart; half of that is 6, which admits blocks of 4 but not of 8.
        QTest::newRow("portrait") << file << "jpg" << "Rotate 90 CW" << QSize(150, 100) << QSize(201, 301)
                                  << QSize(803, 1203);
        // 1608 / 100 is 16.08, and half of that just admits blocks of 8.
        QTest::newRow("by 8") << QSize(2400, 1608) << "jpg" << "" << QSize(150, 100) << QSize(300, 201)
                              << QSize(2400, 1608);
        // Samples 3 pixels apart leave 1.5 for a block, less than the smallest reduction of 2, so
        // the file is decoded whole. An empty box asks for no reduction either.
        QTest::newRow("box too large") << file << "jpg" << "" << QSize(400, 300) << file << file;
        QTest::newRow("no box") << file << "jpg" << "" << QSize(0, 0) << file << file;
        // The box would allow a reduction, but the reduced decode is for JPEG files, so a PNG
        // comes back whole and still turned.
        QTest::newRow("not a jpeg") << file << "png" << "Rotate 90 CW" << QSize(150, 100) << QSize(803, 1203)
                                    << QSize(803, 1203);
    }
    void load_for_box_decodes_shrunk()
    {
        QFETCH(QSize, file_size);
        QFETCH(QString, format);
        QFETCH(QString, orientation);
        QFETCH(QSize, box);
        // Rows of one format write to the same name, each replacing the picture of the row before.
        const QString file = dir.filePath("box." + format);
        QVERIFY(image_test_files::quadrants(file_size.width(), file_size.height()).save(file));
        bl::test::orientation_tags tags(orientation);
        image_fi whole;
        QVERIFY(whole.load(file, false, false, true));
        image_fi shown;
        // The image itself has the reduced size, while the returned record tells how large the
        // whole picture is once upright.
        const QSize reported = shown.load_for_box(file, box).whole;
        QTEST(QSize(shown.width(), shown.height()), "decoded");
        QTEST(reported, "whole");
        QCOMPARE(QSize(whole.width(), whole.height()), reported);
        // The sizes may differ, so pixels cannot be compared directly. The letters of the four
        // quadrants show instead that the reduced picture was turned the same way as the whole
        // one.
        QCOMPARE(image_test_files::quadrant_letters(shown.to_crossbreed()),
                 image_test_files::quadrant_letters(whole.to_crossbreed()));
        QVERIFY(shown.profile && shown.transform);
    }

    // A thumbnail from the shrunk decode takes each sample from the block
    // that holds the sample of the whole picture's scaling: the same as
    // that scaling of the picture with every block made its mean (edge
    // blocks padded as the encoder does), turned upright by the same turn.
    // Odd sizes leave partial blocks at the far edges, which a turn brings
    // to the near ones. Beside it, what the smoothing costs against the
    // whole decode.
    void shrunk_thumbnails_sample_where_the_whole_picture_does_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("code");
        // Allowed mean difference from the thumbnail of the whole decode. With hard edges a block
        // mean is far from the single pixel it replaces, hence 40; smooth shading must stay within
        // 3.
        QTest::addColumn<double>("largest_mean_difference");
        const QList<QPair<QString, int>> orientations{
            {"", 0}, {"Rotate 90 CW", 8}, {"Rotate 270 CW", 6}, {"Rotate 180", 3}, {"Mirror horizontal", 2}};
        // The sharp edges show any shift; every orientation puts the partial blocks elsewhere.
        for (const auto& [text, code] : orientations)
            QTest::addRow("edges, %s", text.isEmpty() ? "upright" : qPrintable(text)) << "edges" << text << code << 40.0;
        QTest::newRow("photo, Rotate 90 CW") << "photo" << "Rotate 90 CW" << 8 << 3.0;
    }
    void shrunk_thumbnails_sample_where_the_whole_picture_does()
    {
        QFETCH(QString, picture);
        QFETCH(QString, orientation);
        QFETCH(int, code);
        QFETCH(double, largest_mean_difference);
        // Both sides leave a remainder of 3 when divided by 8, so there are partial blocks at the
        // right and at the bottom of the stored picture.
        const QSize size(2403, 1603);
        const QString file = sample_jpeg(picture, size);
        QVERIFY(!file.isEmpty());
        const QSize box(150, 100);

        // This copy has to stay as stored, because the block means are taken before turning. It is
        // loaded before the orientation tags are set up.
        image_fi blocks;
        QVERIFY(blocks.load(file, true, false, false));
        bl::test::orientation_tags tags(orientation);
        image_fi shown;
        const vel::box_load loaded = shown.load_for_box(file, box);
        // Samples lie about 16 pixels apart, so blocks of 8 are expected. A smaller reduction
        // would make the comparison below much weaker.
        QCOMPARE(loaded.reduction, 8);
        shown.convert_to_32_bits();
        // The target size comes from the whole picture's size and not from the reduced one, whose
        // rounded-up sides could give a slightly different shape.
        const QSize fitted = vel::background_image_loader::fitted_size(loaded.whole, box.width(), box.height());
        const image_fi thumbnail = shown.scaled_fast_from_reduced(loaded, fitted.width(), fitted.height());

        blocks.convert_to_32_bits();
        // Kept aside before the means overwrite the pixels: this one is turned as decoded and
        // shows what the smoothing costs.
        image_fi whole = blocks;
        whole.correct_orientation(code, true);
        // Means first, turn second. The other way round, the blocks would be counted from a
        // different corner for most of the orientations.
        make_block_means(blocks, loaded.reduction);
        blocks.correct_orientation(code, true);
        QCOMPARE(QSize(blocks.width(), blocks.height()), loaded.whole);
        // Sampling both pictures at the same size shows whether the reduced one takes its samples
        // from the right blocks. A shift by one block would show as large differences at the hard
        // edges.
        const channel_differences placed = differences(thumbnail, blocks.scaled_fast(fitted.width(), fitted.height()));
        const channel_differences smoothing = differences(thumbnail, whole.scaled_fast(fitted.width(), fitted.height()));
        // The figures are logged for passing rows as well, so a slow drift towards the limits can
        // be seen.
        qInfo("%s: against the block means largest %d; against the whole decode mean %.2f, largest %d, "
              "%.0f %% of values differ, %.1f %% by more than 32",
              qPrintable(QTest::currentDataTag()), placed.largest, smoothing.mean, smoothing.largest,
              100 * smoothing.share_differing, 100 * smoothing.share_above_32);
        // The reduced decode and the mean of the fully decoded pixels round at different steps, so
        // a difference of up to 3 is accepted.
        QVERIFY2(placed.largest <= 3, qPrintable(QString::number(placed.largest)));
        QVERIFY2(smoothing.mean <= largest_mean_difference, qPrintable(QString::number(smoothing.mean)));
    }

    void load_for_box_of_a_missing_file()
    {
        image_fi shown;
        // A file that cannot be read is reported as a size of 0 x 0 together with an image that
        // tests as false; nothing is thrown.
        QCOMPARE(shown.load_for_box(dir.filePath("missing.jpg"), QSize(150, 100)).whole, QSize(0, 0));
        QVERIFY(!shown);
    }
};

BL_TEST_MAIN(test_image_upright_load)
#include "test_image_upright_load.moc"
