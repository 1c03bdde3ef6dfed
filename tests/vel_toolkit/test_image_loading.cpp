/*
 * Loads files and byte arrays into the two image storages and checks what comes out: pixel order,
 * working format, colour profile, flags, tags and the messages for refused input. Many tests write
 * a small picture into a shared temporary directory, some add tags with ExifTool, and then load it
 * and compare colours, often as letters for the four quadrants. init() puts the process-wide
 * profile switches and the stored pixel cap back before each run, because several tests change
 * them. Later tests feed size limits, broken data and files from the fuzz corpus, and expect a
 * refusal or an empty image.
 */
#include "bl_test_main.h"

#include "bridges/exiftool.h"
#include "image_test_files.h"
#include "image_test_helpers.h"
#include "message_log.h"
#include "vel/image/adobe_rgb_profile.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/exif_orientation_code.h"
#include "vel/image/image_decode_guard.h"
#include "vel/image/image_file_problem.h"
#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/metadata_bridge.h"
#include "vel/system/monitor_profile_helper.h"

#include "test_environment.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <FreeImage.h>
#include <cstring>
#include <lcms2.h>
#include <unistd.h>

using namespace image_test_files;

namespace {

QString description(const vel::image_freeimage& image)
{
    return vel::monitor_profile_helper::get_profile_description(static_cast<cmsHPROFILE>(image.profile));
}

// The FreeImage storage is converted to a QImage here, so the same pixel and quadrant checks serve
// both storages.
QImage shown(const vel::image_unified<vel::image_freeimage>& image)
{
    return image.to_crossbreed();
}

} // namespace

// Files and bytes into images: orientation, colour profiles, working formats,
// and what bytes from outside may ask for.
class test_image_loading : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes the 64 x 32 quadrant picture and applies the given ExifTool arguments to it. An empty
    // string means that saving or tagging failed, so callers check the name before they load. With
    // no arguments ExifTool isn't run at all and the file stays as Qt wrote it.
    QString jpeg_with_exif(const QString& name, const QStringList& exif_arguments)
    {
        const QString file = dir.filePath(name);
        if (!quadrants(64, 32).save(file, "JPEG", 95))
            return {};
        if (!exif_arguments.isEmpty()) {
            bool ok = false;
            exiftool(QStringList{"-overwrite_original"} + exif_arguments + QStringList{file}, &ok);
            if (!ok)
                return {};
        }
        return file;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        vel::exiftool::install_metadata_bridge();
    }

    void cleanupTestCase() { vel::exiftool::shutdown(false); }

    // Qt Test calls this before every test function and every data row. The statics and the
    // setting outlive a test: the 0.001 megapixel cap from load_problems, 1000 pixels, would
    // otherwise refuse the 64 x 32 = 2048 pixels of a picture loaded by a later test.
    void init()
    {
        vel::image_freeimage::ignore_non_d50_profile = false;
        vel::image_freeimage::non_d50_profile_fallback = 0;
        QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key);
    }

    void orientation_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("freeimage");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QSize>("size");
        // Quadrants R G / B W; the clockwise quarter turn gives B R / W G.
        QTest::newRow("JPEG, FreeImage storage") << "jpg" << true << "BRWG" << QSize(32, 64);
        QTest::newRow("JPEG, QImage storage") << "jpg" << false << "BRWG" << QSize(32, 64);
        QTest::newRow("TIFF, FreeImage storage") << "tif" << true << "BRWG" << QSize(32, 64);
        QTest::newRow("TIFF, QImage storage is not turned") << "tif" << false << "RGBW" << QSize(64, 32);
    }

    void orientation()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, freeimage);
        QFETCH(QString, letters);
        QFETCH(QSize, size);
        const QString file = dir.filePath("turned." + suffix);
        QVERIFY(quadrants(64, 32).save(file, suffix == "jpg" ? "JPEG" : "TIFF"));
        bool ok = false;
        // With -n ExifTool takes the raw number 6 instead of a text; the tag is read back below as
        // the text for that number.
        exiftool({"-overwrite_original", "-n", "-Orientation=6", file}, &ok);
        QVERIFY(ok);

        QImage pixels;
        vel::exif_tag_map tags;
        // Both branches end in a QImage and a tag map, so the checks after them are shared. The
        // JPEG and TIFF flags are compared for the FreeImage storage only.
        if (freeimage) {
            vel::image_unified<vel::image_freeimage> image(file, false, false, true);
            QVERIFY(image);
            pixels = shown(image);
            tags = image.exif_tags;
            QCOMPARE(image.is_jpeg, suffix == "jpg");
            QCOMPARE(image.is_tiff, suffix == "tif");
        } else {
            vel::image_unified<vel::image_crossbreed> image(file, false, false, true);
            QVERIFY(!image.isNull());
            pixels = image;
            tags = image.exif_tags;
        }
        QCOMPARE(tags.value("Orientation"), QString("Rotate 90 CW"));
        QCOMPARE(pixels.size(), size);
        QCOMPARE(quadrant_letters(pixels), letters);
    }

    // The codes aren't quite the EXIF numbers. EXIF 6 is "Rotate 90 CW", as the orientation test
    // shows, but its code here is 8, and "Rotate 270 CW", EXIF 8, has code 6. An upright picture
    // gives 0 where EXIF has 1. Whoever uses the code must not pass it on as an EXIF value.
    void orientation_codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("normal") << "Horizontal (normal)" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("mirror") << "Mirror horizontal" << 2;
        QTest::newRow("half turn") << "Rotate 180" << 3;
        QTest::newRow("mirror vertical") << "Mirror vertical" << 4;
        // This text begins with the whole text for code 2 and names the same turn as the text for
        // code 6, so finding a known phrase inside it isn't enough to choose the code.
        QTest::newRow("transpose, not 6 or 2") << "Mirror horizontal and rotate 270 CW" << 5;
        QTest::newRow("counter-clockwise") << "Rotate 270 CW" << 6;
        QTest::newRow("transverse") << "Mirror horizontal and rotate 90 CW" << 7;
        QTest::newRow("clockwise") << "Rotate 90 CW" << 8;
        // The comparison is exact: a lower-case spelling of a known text counts as unknown and
        // gives 0, the same as no orientation.
        QTest::newRow("case matters") << "rotate 90 cw" << 0;
    }

    void orientation_codes()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(vel::exif_orientation_code(text), code);
    }

    void missing_orientation_is_an_empty_entry()
    {
        const QString file = jpeg_with_exif("upright.jpg", {});
        QVERIFY(!file.isEmpty());
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        // value() returns an empty string for an absent key too, so contains() is what proves that
        // the entry exists.
        QVERIFY(image.exif_tags.contains("Orientation"));
        QCOMPARE(image.exif_tags.value("Orientation"), QString(""));
        QCOMPARE(quadrant_letters(shown(image)), QString("RGBW"));
    }

    void exif_colour_space_data()
    {
        QTest::addColumn<QStringList>("exif");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("message");
        // "Uncalibrated" alone names no colour space. The interoperability index R03 settles it as
        // Adobe RGB; without the index, as in the next row, the loader assumes sRGB and logs that
        // it had to guess.
        QTest::newRow("Uncalibrated with R03 interop is Adobe RGB")
            << QStringList{"-ExifIFD:ColorSpace=Uncalibrated", "-InteropIndex=R03"} << "Adobe RGB (1998)"
            << "AdobeRGB profile detected";
        QTest::newRow("Uncalibrated without interop is sRGB")
            << QStringList{"-ExifIFD:ColorSpace=Uncalibrated"} << "sRGB"
            << "Can't figure out color profile via EXIF! Assuming sRGB";
        QTest::newRow("sRGB colour space")
            << QStringList{"-ExifIFD:ColorSpace=sRGB"} << "sRGB" << "sRGB profile detected";
        QTest::newRow("no EXIF") << QStringList{} << "sRGB"
                                 << "EXIF profile detection failed or not available. Assuming sRGB";
    }

    void exif_colour_space()
    {
        QFETCH(QStringList, exif);
        QFETCH(QString, profile);
        QFETCH(QString, message);
        // The row's name goes into the file name, with underscores for spaces, so each row tags
        // and loads a file of its own.
        const QString file = jpeg_with_exif(QString("space-%1.jpg").arg(QTest::currentDataTag()).replace(' ', '_'), exif);
        QVERIFY(!file.isEmpty());
        vel::image_unified<vel::image_freeimage> image;
        // The load runs inside the capture because its log messages are checked as well as the
        // image. The QVERIFY in the lambda returns from the lambda only, so after a failed load
        // the test still goes on to the checks below.
        const QByteArray out = bl::test::captured_log([&] { QVERIFY(image.load(file, false, false, true)); });
        // The first message shows that EXIF was consulted because no profile is embedded; the
        // second tells which rule then chose the profile.
        QVERIFY2(out.contains(QString(file + " has no embedded ICC profile. Trying EXIF... ").toUtf8()), out);
        QVERIFY2(out.contains(message.toUtf8()), out);
        QVERIFY2(description(image).startsWith(profile), qPrintable(description(image)));
        QVERIFY(image.get_icc_profile_transform());
        QVERIFY(image.profile_is_d50());
    }

    void embedded_profile_wins_over_exif()
    {
        FIBITMAP* bitmap = FreeImage_Allocate(8, 8, 24);
        const QString file = dir.filePath("embedded.jpg");
        // The Adobe RGB profile embedded here and the sRGB tag written next contradict each other,
        // so the description of the loaded profile tells which one was followed.
        QVERIFY(write_bitmap(bitmap, file, FIF_JPEG, 0, vel::adobe_rgb_profile_bytes()));
        FreeImage_Unload(bitmap);
        exiftool({"-overwrite_original", "-ExifIFD:ColorSpace=sRGB", file});
        vel::image_unified<vel::image_freeimage> image;
        const QByteArray out = bl::test::captured_log([&] { image.load(file, false, false, true); });
        QVERIFY2(out.contains(QString(file + " has embedded ICC profile. Description: Adobe RGB (1998)").toUtf8()), out);
        QVERIFY(description(image).startsWith("Adobe RGB (1998)"));
    }

    void non_d50_profile_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("converted");
        // The fallback matters only while ignore is false: 0 gives sRGB, 1 gives Adobe RGB and a
        // number outside these, such as 7, gives sRGB again. The converted column says whether the
        // pixel values change, not whether the profile was replaced.
        QTest::newRow("kept when ignored") << true << 0 << "Adobe RGB (1998)" << false;
        QTest::newRow("converted to sRGB") << false << 0 << "sRGB" << true;
        // The source has the built-in profile's primaries, so its pixels stay.
        QTest::newRow("converted to Adobe RGB") << false << 1 << "Adobe RGB (1998)" << false;
        QTest::newRow("unknown fallback is sRGB") << false << 7 << "sRGB" << true;
    }

    // PNG writers refuse such profiles; TIFF carries them.
    QString d65_tiff()
    {
        // Gives the name of the written file, or an empty string when writing failed. It stands
        // among the slots, but Qt Test doesn't run it as a test, since it returns a value.
        FIBITMAP* bitmap = FreeImage_Allocate(4, 4, 24);
        // RGBQUAD lists blue first here, so this is red 100, green 150, blue 200, the colour that
        // non_d50_profile() compares with.
        RGBQUAD colour{200, 150, 100, 0};
        FreeImage_FillBackground(bitmap, &colour);
        const QString file = dir.filePath("d65.tif");
        const bool written = write_bitmap(bitmap, file, FIF_TIFF, 0, d65_header_profile());
        FreeImage_Unload(bitmap);
        return written ? file : QString();
    }

    void non_d50_profile()
    {
        QFETCH(bool, ignore);
        QFETCH(int, fallback);
        QFETCH(QString, profile);
        QFETCH(bool, converted);
        const QString file = d65_tiff();
        QVERIFY(!file.isEmpty());

        // Both switches have to be set before the image is constructed, because the constructor
        // does the loading that they steer.
        vel::image_freeimage::ignore_non_d50_profile = ignore;
        vel::image_freeimage::non_d50_profile_fallback = fallback;
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(image);
        QVERIFY2(description(image).startsWith(profile), qPrintable(description(image)));
        // Only an ignored profile stays as it is, with its D65 white point; both fallbacks put a
        // D50 profile in its place.
        QCOMPARE(image.profile_is_d50(), !ignore);
        const QRgb pixel = shown(image).pixel(1, 1);
        // The file is filled with this one colour, so a different value in the loaded image means
        // that its pixels were converted.
        QCOMPARE(pixel != qRgb(100, 150, 200), converted);
    }

    // The settings dialog changes the switches while loader threads read them
    // (a race the thread sanitizer build reports).
    void non_d50_switches_change_while_loaders_read()
    {
        const QString file = d65_tiff();
        QVERIFY(!file.isEmpty());
        vel::background_image_loader_freeimage first(0);
        vel::background_image_loader_freeimage second(0);
        // The connections below name this object as context, so the lambda runs on the test's
        // thread even if a signal comes from another one. That is why plain integers do without a
        // lock.
        int loaded = 0;
        int valid = 0;
        for (auto* loader : {&first, &second})
            connect(loader, &vel::background_image_loader_freeimage::signal_image_loaded, this,
                    [&](const vel::image_unified<vel::image_freeimage>& image) {
                        ++loaded;
                        valid += bool(image);
                    });
        // Eight loads go to each of the two loaders, all queued before the first flip, so there is
        // work under way while the switches change.
        constexpr int loads = 16;
        for (int i = 0; i < loads / 2; ++i) {
            first.queue_image_load(file, 0, 0);
            second.queue_image_load(file, 0, 0);
        }
        const QDeadlineTimer deadline(60000);
        // processEvents() is what lets the finished loads reach the counters, so the loop can't
        // end early without it. The flips pass through all four pairs of switch values within four
        // rounds: (0, true), (1, false), (0, false), (1, true). The deadline of 60 seconds ends
        // the loop if a load never reports, and the counts below then fail.
        for (int flip = 0; loaded < loads && !deadline.hasExpired(); ++flip) {
            vel::image_freeimage::non_d50_profile_fallback = flip % 2;
            vel::image_freeimage::ignore_non_d50_profile = flip % 3 == 0;
            QCoreApplication::processEvents();
        }
        QCOMPARE(loaded, loads);
        QCOMPARE(valid, loads);
    }

    void sixteen_bit_rgb_tiff()
    {
        // FreeImage numbers scan lines from the bottom, so the red line with y = 1 is the top row
        // of the picture and the blue line with y = 0 the bottom one.
        FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGB16, 4, 2);
        for (unsigned y = 0; y < 2; ++y) {
            auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, int(y)));
            for (unsigned x = 0; x < 4; ++x)
                row[x] = y == 1 ? FIRGB16{65535, 0, 0} : FIRGB16{0, 0, 30000}; // scan line 1 is the top row
        }
        const QString file = dir.filePath("deep.tif");
        QVERIFY(write_bitmap(bitmap, file, FIF_TIFF, 0));
        FreeImage_Unload(bitmap);

        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(image);
        // The file has three channels, but the image works with four: 16-bit RGB is widened to
        // RGBA on loading, with the depth kept.
        QCOMPARE(FreeImage_GetImageType(image.bitmap), FIT_RGBA16);
        const auto* top = reinterpret_cast<const FIRGBA16*>(image.data_row(0));
        QCOMPARE(int(top[0].red), 65535);
        QCOMPARE(int(top[0].green), 0);
        QCOMPARE(int(top[0].blue), 0);
        QCOMPARE(int(top[0].alpha), 65535);
        const auto* bottom = reinterpret_cast<const FIRGBA16*>(image.data_row(1));
        // 30000 has to come back exactly. A detour through 8 bits would lose it, since 30000 isn't
        // a multiple of 257. The missing alpha channel is filled in as opaque.
        QCOMPARE(int(bottom[3].blue), 30000);
        QCOMPARE(int(bottom[3].alpha), 65535);
        QCOMPARE(shown(image).pixel(0, 0), qRgb(255, 0, 0));
    }

    void float_rgb_is_limited_to_sixteen_bits()
    {
        FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, 2, 1);
        auto* row = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, 0));
        // Values outside 0 to 1 are there to be cut off: 1.5 becomes 65535 and -0.5 becomes 0.
        // Those between are scaled and truncated, so 0.5 * 65535 = 32767.5 gives 32767, and 0.25
        // in the next pixel gives 16383 from 16383.75.
        row[0] = FIRGBF{1.5f, -0.5f, 0.5f};
        row[1] = FIRGBF{0.0f, 1.0f, 0.25f};
        const QString file = dir.filePath("float.tif");
        QVERIFY(write_bitmap(bitmap, file, FIF_TIFF, TIFF_NONE));
        FreeImage_Unload(bitmap);

        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(image);
        QCOMPARE(FreeImage_GetImageType(image.bitmap), FIT_RGBA16);
        const auto* px = reinterpret_cast<const FIRGBA16*>(image.data_row(0));
        QCOMPARE(int(px[0].red), 65535);
        QCOMPARE(int(px[0].green), 0);
        QCOMPARE(int(px[0].blue), 32767);
        QCOMPARE(int(px[0].alpha), 65535);
        QCOMPARE(int(px[1].green), 65535);
        QCOMPARE(int(px[1].blue), 16383);
    }

    void raw_suffix_gets_the_tone_curve()
    {
        // .hdr is on the raw list: opened directly it is tone-corrected.
        FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, 8, 8);
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, y));
            // The left four columns are dark and the right four bright, so pixel 0 and pixel 7 of
            // any row stand for the two levels in the checks below.
            for (int x = 0; x < 8; ++x)
                row[x] = x < 4 ? FIRGBF{0.2f, 0.2f, 0.2f} : FIRGBF{0.6f, 0.6f, 0.6f};
        }
        const QString file = dir.filePath("scan.hdr");
        QVERIFY(write_bitmap(bitmap, file, FIF_HDR, 0));
        FreeImage_Unload(bitmap);

        vel::image_unified<vel::image_freeimage> raw(file, false, false, true);
        QVERIFY(raw);
        QVERIFY(raw.is_raw);
        QVERIFY(!raw.is_jpeg && !raw.is_tiff);
        // Without metadata the image doesn't learn that the suffix is a raw one, so the same file
        // comes out without the tone curve and serves as the baseline for the comparison.
        vel::image_unified<vel::image_freeimage> plain(file, true, false, true); // metadata skipped: flags unset
        QVERIFY(!plain.is_raw);
        const auto* toned = reinterpret_cast<const FIRGBA16*>(raw.data_row(0));
        const auto* untoned = reinterpret_cast<const FIRGBA16*>(plain.data_row(0));
        // Two grey levels: the black and white points stretch them apart.
        QVERIFY(toned[0].red < untoned[0].red);
        QVERIFY(toned[7].red > untoned[7].red);
    }

    void grey_jpeg_becomes_bgra()
    {
        FIBITMAP* bitmap = FreeImage_Allocate(6, 6, 8);
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        // An 8-bit bitmap stores palette indexes. With entry i set to grey i, the index 90 written
        // below is also the brightness 90.
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        for (int y = 0; y < 6; ++y)
            std::memset(FreeImage_GetScanLine(bitmap, y), 90, 6);
        const QString file = dir.filePath("grey.jpg");
        QVERIFY(write_bitmap(bitmap, file, FIF_JPEG, JPEG_QUALITYSUPERB));
        FreeImage_Unload(bitmap);
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QCOMPARE(image.bytes_per_pixel(), 4);
        const QRgb px = shown(image).pixel(3, 3);
        QVERIFY(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
        // JPEG is lossy, so the level may be off by up to 2, while the three channels must still
        // be exactly equal.
        QVERIFY(qAbs(qRed(px) - 90) <= 2);
    }

    void resource_paths_skip_metadata()
    {
        const QString resource = ":/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png";
        // The resource belongs to Qt and is present only in some builds, so without it the test is
        // skipped instead of failing.
        if (!QFile::exists(resource))
            QSKIP("Qt's style images are not linked in");
        int reads = 0;
        // This bridge stands in for the ExifTool one and only counts how often tags are asked for.
        // For a path inside the resources the count has to stay 0 in both storages.
        vel::metadata_bridge counting;
        counting.read_tags = [&reads](const QString&, bool, bool) { ++reads; return vel::exif_tag_map{}; };
        vel::set_metadata_bridge(counting);
        vel::image_unified<vel::image_freeimage> image;
        // Set by hand before the load: a load that skips metadata must leave the flag alone, which
        // is checked at the end.
        image.is_jpeg = true;
        QVERIFY(image.load(resource, false, false, true));
        vel::image_unified<vel::image_crossbreed> shown_image(resource, false, false, true);
        // The real bridge goes back before the comparisons, which may leave the function early.
        // The counting one refers to the local variable reads and mustn't be called once this
        // function has returned.
        vel::exiftool::install_metadata_bridge();
        QCOMPARE(reads, 0);
        QCOMPARE(image.width(), QImage(resource).width());
        QVERIFY(image.is_jpeg);
        QVERIFY(!shown_image.isNull());
    }

    void unicode_file_name()
    {
        // The escapes spell each accented letter as its two UTF-8 bytes, so the name doesn't
        // depend on the encoding of the source file.
        const QString file = dir.filePath(QString::fromUtf8("caf\xC3\xA9 \xC3\xA9t\xC3\xA9.png"));
        QVERIFY(quadrants(8, 8).save(file, "PNG"));
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(image);
        QCOMPARE(quadrant_letters(shown(image)), QString("RGBW"));
    }

    void unreadable_files_give_empty_images_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QByteArray() << "missing.png";
        QTest::newRow("not an image") << QByteArray("plain text, not pixels") << "text.png";
        // The length is given because the bytes contain zeros: eight bytes of PNG signature and
        // two zero bytes. Without it the array would end at the first zero.
        QTest::newRow("truncated PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "cut.png";
    }

    void unreadable_files_give_empty_images()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        const QString file = dir.filePath(name);
        // Empty content means that no file is written at all, so the first row loads a path that
        // doesn't exist.
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(!image);
        vel::image_unified<vel::image_crossbreed> qt_image(file, false, false, true);
        QVERIFY(qt_image.isNull());
    }

    // A picture under another format's name opens by what it holds, in the view's load and the
    // thumbnails' box load alike.
    void misnamed_pictures_open_by_content_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG named .jpg") << QByteArray("PNG") << "png inside.jpg";
        QTest::newRow("JPEG named .png") << QByteArray("JPEG") << "jpeg inside.png";
        QTest::newRow("PNG named .tif") << QByteArray("PNG") << "png inside.tif";
    }
    void misnamed_pictures_open_by_content()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        const QString file = dir.filePath(name);
        // The format is passed explicitly, since Qt would otherwise choose it from the suffix,
        // which is wrong on purpose here.
        QVERIFY(quadrants(64, 32).save(file, format.constData(), 95));
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(image);
        QCOMPARE(quadrant_letters(shown(image)), QString("RGBW"));
        vel::image_unified<vel::image_freeimage> thumbnail;
        // The box load may produce a smaller picture, but it has to report the size of the whole
        // one, 64 x 32, even though only a 16 x 16 box was asked for.
        const vel::box_load loaded = thumbnail.load_for_box(file, QSize(16, 16));
        QVERIFY(thumbnail);
        QCOMPARE(loaded.whole, QSize(64, 32));
    }

    // What the user is told when a file gives no picture.
    void load_problems_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-": no file
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("cap_megapixels");
        QTest::addColumn<QString>("problem");
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            quadrants(40, 40).save(&buffer, "PNG");
        }
        QTest::newRow("gone") << QByteArray("-") << "gone.png" << 200.0 << "The file no longer exists.";
        QTest::newRow("empty") << QByteArray() << "empty.png" << 200.0 << "The file is empty.";
        QTest::newRow("text named .png") << QByteArray("plain text, not pixels") << "text.png" << 200.0
                                         << "The file is not a readable PNG picture: it may be damaged or incomplete.";
        // The first half of a real PNG keeps its signature and header, so the format is recognised
        // and only the pixel data is incomplete.
        QTest::newRow("cut short") << png.left(png.size() / 2) << "cut.png" << 200.0
                                   << "The file is not a readable PNG picture: it may be damaged or incomplete.";
        // The cap of 0.001 megapixels is 1000 pixels and the picture has 40 x 40 = 1600. It is
        // intact, so only its size can be the reason for the message.
        QTest::newRow("over the pixel cap")
            << png << "large.png" << 0.001
            << "The picture is too large to open: 40 x 40 pixels exceed the limit of 1000 pixels.";
        QTest::newRow("no picture format") << QByteArray("plain text") << "text.nope" << 200.0
                                           << "The file holds no picture in a format the program reads.";
    }
    void load_problems()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(double, cap_megapixels);
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, cap_megapixels);
        const QString file = dir.filePath(name);
        // A dash leaves the file out, whereas empty content creates a file of zero bytes; the two
        // have different messages.
        if (content != "-") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(content);
        }
        // The load has to fail first of all. The explanation is then worked out from the path
        // alone, with the cap still set for this row.
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(!image);
        QTEST(vel::image_file_problem(file), "problem");
    }

    void unreadable_file_problem()
    {
        // The permission bits don't stop root from reading, so for root the file would open and
        // the expected message would never come.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        const QString file = dir.filePath("locked.png");
        QVERIFY(quadrants(8, 8).save(file, "PNG"));
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(!image);
        QCOMPARE(vel::image_file_problem(file), QStringLiteral("The file cannot be read: Permission denied."));
    }

    void bytes_from_outside_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("cap_megapixels");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("PNG") << QByteArray("PNG") << 20 << 200.0 << true;
        QTest::newRow("JPEG") << QByteArray("JPEG") << 20 << 200.0 << true;
        QTest::newRow("TIFF") << QByteArray("TIFF") << 20 << 200.0 << true;
        QTest::newRow("WebP") << QByteArray("WEBP") << 20 << 200.0 << true;
        QTest::newRow("BMP is refused") << QByteArray("BMP") << 20 << 200.0 << false;
        QTest::newRow("PPM is refused") << QByteArray("PPM") << 20 << 200.0 << false;
        // 0.0004 megapixels are 400 pixels, exactly 20 x 20, so a picture at the cap still loads.
        // The next row, 21 x 21 = 441 pixels, is the smallest square above it.
        QTest::newRow("within the pixel cap") << QByteArray("PNG") << 20 << 0.0004 << true;
        QTest::newRow("over the pixel cap") << QByteArray("PNG") << 21 << 0.0004 << false;
        QTest::newRow("JPEG over the pixel cap") << QByteArray("JPEG") << 40 << 0.0004 << false;
    }

    void bytes_from_outside()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, side);
        QFETCH(double, cap_megapixels);
        QFETCH(bool, loaded);
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, cap_megapixels);
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            // The quadrants are converted to 32-bit RGB before saving, so every format starts from
            // the same opaque pixels.
            QVERIFY(quadrants(side, side).convertToFormat(QImage::Format_RGB32).save(&buffer, format.constData()));
        }
        // The image starts out with 16 x 16 pixels, so a refusal has to empty it; merely leaving
        // it untouched would fail the check.
        vel::image_freeimage image(16, 16, vel::pixel_argb{0xFF000000u});
        image.loadFromData(bytes, {});
        QCOMPARE(bool(image), loaded);
        if (loaded) {
            QCOMPARE(image.width(), side);
            QVERIFY(image.profile);
        } else {
            // After a refusal no profile or transform may remain, so the image holds no colour
            // data without pixels.
            QVERIFY(!image.profile && !image.transform);
        }
    }

    void decoding_limits_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bpp");
        QTest::addColumn<QString>("refusal"); // empty: may be decoded
        // At the default cap of 200 MP the budget is 1400 MB: 8-bit RGB plus its 32-bit copy.
        QTest::newRow("8-bit RGB at the cap") << qint64(20000) << qint64(10000) << int(FIT_BITMAP) << 24 << "";
        QTest::newRow("one row over the cap") << qint64(20000) << qint64(10001) << int(FIT_BITMAP) << 24
                                              << "20000 x 10001 pixels exceed the limit of 200000000 pixels";
        // Four bytes a pixel make 800 million bytes, within the budget. A second 32-bit copy on
        // top would make 1600 million and a refusal, so this format isn't charged for one.
        QTest::newRow("32-bit RGBA at the cap") << qint64(20000) << qint64(10000) << int(FIT_BITMAP) << 32 << "";
        // Six bytes a pixel for the file's format and eight for the 16-bit RGBA copy make 14, and
        // 14 * 100 million is exactly the budget of 1400 million bytes. Reaching the limit is
        // still allowed.
        QTest::newRow("16-bit RGB just within the bytes")
            << qint64(10000) << qint64(10000) << int(FIT_RGB16) << 48 << "";
        // The messages count a megabyte as 1048576 bytes, so the budget reads 1335. One more row
        // needs 1400140000 bytes, or 1335.3, which is printed rounded up to 1336 so that it
        // doesn't look equal to the limit.
        QTest::newRow("16-bit RGB one row over the bytes")
            << qint64(10000) << qint64(10001) << int(FIT_RGB16) << 48
            << "10000 x 10001 pixels of 48 bits would take 1336 MB to decode, more than the limit of 1335 MB";
        // About 134.9 million pixels pass the pixel cap, so the byte budget has to catch this one:
        // 16 bytes for the float pixel and 8 for its 16-bit copy make 24 a pixel, or 3089 MB
        // rounded up.
        QTest::newRow("float RGBA of 135 MP")
            << qint64(4102) << qint64(32898) << int(FIT_RGBAF) << 128
            << "4102 x 32898 pixels of 128 bits would take 3089 MB to decode, more than the limit of 1335 MB";
        // The product of these sides is about 1.8e19, more than a signed 64-bit integer holds, and
        // it must still be refused and not wrap to a small number.
        QTest::newRow("largest header") << qint64(4294967295) << qint64(4294967295) << int(FIT_RGBAF) << 128
                                        << "4294967295 x 4294967295 pixels exceed the limit of 200000000 pixels";
    }

    void decoding_limits()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(int, type);
        QFETCH(int, bpp);
        QTEST(vel::decode_size_refusal(width, height, FREE_IMAGE_TYPE(type), unsigned(bpp)), "refusal");
    }

    // Small files announcing huge pictures: refused from their header, as bytes and as files.
    void decompression_bombs_are_refused_data()
    {
        QTest::addColumn<QString>("corpus_file");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("message");
        // The expected text stops before the limit is named, because the log is only searched for
        // this part of the message.
        QTest::newRow("float TIFF within the pixel cap")
            << "image_decode/oom-tiff-rgbaf-135mp-cap200.input" << "tif"
            << QByteArray("4102 x 32898 pixels of 128 bits would take 3089 MB to decode");
        QTest::newRow("PNG of 100000 x 100000")
            << "image_decode/png-100000x100000-header-only.input" << "png"
            << QByteArray("100000 x 100000 pixels exceed the limit of 200000000 pixels");
    }

    void decompression_bombs_are_refused()
    {
        QFETCH(QString, corpus_file);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, message);
        QFile source(bl::test::source_dir() + "/tests/fuzz/corpus/" + corpus_file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // The file has to stay tiny. A few hundred bytes can't hold the announced pixels, so the
        // refusal must come from the sizes in the header.
        QVERIFY(bytes.size() < 400);

        vel::image_freeimage from_bytes;
        // Bytes and files go through different loads with their own opening words: "Refused image
        // data" here, "Refused to decode" and the file name below. The reason that follows is the
        // same in both.
        QByteArray said = bl::test::captured_log([&] { from_bytes.loadFromData(bytes, {}); });
        QVERIFY(!from_bytes);
        QVERIFY2(said.contains("Refused image data: " + message), said.constData());

        const QString file = dir.filePath("bomb." + suffix);
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        vel::image_unified<vel::image_freeimage> from_file;
        // Metadata is skipped by the second argument, so ExifTool takes no part in judging this
        // file.
        said = bl::test::captured_log([&] { QVERIFY(!from_file.load(file, true, false, true)); });
        QVERIFY(!from_file);
        QVERIFY2(said.contains("Refused to decode " + file.toUtf8() + ": " + message), said.constData());
    }

    // Layouts and sizes the image library would abort on, write past its
    // buffers for, or decode larger than their header says: refused before it
    // is asked, as files (the corpus entry without the fuzz target's suffix
    // byte) and, for TIFF, as bytes; sound layouts still open.
    void files_the_library_must_not_see_data()
    {
        QTest::addColumn<QString>("corpus_file");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("message"); // empty: opens
        // Shared by two rows: the same layout is refused with the same words whether it belongs to
        // the main picture or to the thumbnail.
        const QByteArray float_cmyk("a TIFF of 4 samples of 32 bits (sample format 3, colour model 5) cannot be decoded");
        QTest::newRow("float CMYK TIFF") << "image_file/tiff-float-rgba-assertion.input" << "tif" << float_cmyk;
        QTest::newRow("float CMYK thumbnail") << "image_file/tiff-thumbnail-float-cmyk.input" << "tif" << float_cmyk;
        QTest::newRow("huge thumbnail") << "image_file/tiff-thumbnail-20000x20000.input" << "tif"
                                        << QByteArray("its thumbnail: 20000 x 20000 pixels exceed the limit");
        QTest::newRow("planar 4-bit grey and alpha")
            << "image_file/tiff-planar-grey-4bit.input" << "tif"
            << QByteArray("a TIFF of 2 samples of 4 bits (sample format 1, colour model 0) cannot be decoded");
        QTest::newRow("palette with extra samples")
            << "image_file/tiff-palette-extra-samples.input" << "tif"
            << QByteArray("a TIFF of 4 samples of 4 bits (sample format 1, colour model 3) cannot be decoded");
        QTest::newRow("bilevel, planar")
            << "image_file/tiff-planar-bilevel.input" << "tif"
            << QByteArray("a TIFF of samples of 1 bits stored plane by plane cannot be decoded");
        // Planar storage alone is no ground for refusal. This row and the CMYK one after it have
        // to open, while planar data of 1 bit is turned away above.
        QTest::newRow("16-bit RGB, planar") << "image_file/tiff-rgb16-planar.input" << "tif" << QByteArray();
        QTest::newRow("8-bit CMYK") << "image_file/tiff-cmyk8.input" << "tif" << QByteArray();
        // 18761 x 18761 is about 352 million pixels, above the default cap of 200 million, and the
        // size reported is the frame's and not that of the smaller screen.
        QTest::newRow("GIF frame larger than its screen")
            << "image_file/gif-frame-larger-than-screen.input" << "gif"
            << QByteArray("18761 x 18761 pixels exceed the limit");
        QTest::newRow("SGI header") << "image_file/sgi-20000x20000-header.input" << "sgi"
                                    << QByteArray("20000 x 20000 pixels exceed the limit");
        QTest::newRow("DDS header") << "image_file/dds-20000x20000-header.input" << "dds"
                                    << QByteArray("20000 x 20000 pixels exceed the limit");
        QTest::newRow("IFF header") << "image_file/iff-20000x20000-header.input" << "iff"
                                    << QByteArray("20000 x 20000 pixels exceed the limit");
        QTest::newRow("IFF with an odd chunk") << "image_file/seed-ilbm-odd-chunk.input" << "iff" << QByteArray();
        QTest::newRow("IFF whose chunks miss the picture data")
            << "image_file/iff-chunks-miss-the-body.input" << "iff"
            << QByteArray("its chunks do not lead to its picture data");
        QTest::newRow("GIF within the cap") << "image_file/seed.gif" << "gif" << QByteArray();
        QTest::newRow("PICT") << "image_file/seed-pict.input" << "pct"
                              << QByteArray("the PICT decoder is not safe for damaged files");
        QTest::newRow("PICT cut short") << "image_file/pict-truncated.input" << "pct"
                                        << QByteArray("the PICT decoder is not safe for damaged files");
        QTest::newRow("MNG within the cap") << "image_file/seed-mng.input" << "mng" << QByteArray();
        QTest::newRow("MNG chunk longer than the file")
            << "image_file/mng-chunk-longer-than-file.input" << "mng"
            << QByteArray("a chunk of 1781689116 bytes runs past the end of the file");
        QTest::newRow("MNG ending inside a chunk's header")
            << "image_file/mng-ends-inside-chunk-header.input" << "mng" << QByteArray("it ends inside a chunk's header");
        QTest::newRow("JPEG 2000 within the cap") << "image_file/seed-jp2.input" << "jp2" << QByteArray();
    }

    void files_the_library_must_not_see()
    {
        QFETCH(QString, corpus_file);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, message);
        QFile source(bl::test::source_dir() + "/tests/fuzz/corpus/" + corpus_file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll().mid(1);
        const QString file = dir.filePath("input." + suffix);
        {
            QFile out(file);
            // Rows with the same suffix write to the same path, so the file is truncated;
            // leftovers of a longer predecessor would otherwise follow the new bytes.
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        vel::image_unified<vel::image_freeimage> from_file;
        QByteArray said = bl::test::captured_log([&] { from_file.load(file, true, false, true); });
        // An empty message stands for a file that has to open, any other for one that must give no
        // image, so this one comparison covers both kinds of row.
        QCOMPARE(bool(from_file), message.isEmpty());
        QVERIFY2(message.isEmpty() || said.contains("Refused to decode " + file.toUtf8() + ": " + message), said.constData());
        // Only the TIFF entries are tried again as bytes; for the other formats the test ends with
        // the file.
        if (suffix != "tif")
            return;
        vel::image_freeimage from_bytes;
        said = bl::test::captured_log([&] { from_bytes.loadFromData(bytes, {}); });
        QCOMPARE(bool(from_bytes), message.isEmpty());
        QVERIFY2(message.isEmpty() || said.contains("Refused image data: " + message), said.constData());
    }

    void bytes_that_are_no_image()
    {
        // Starts with pixels, so the empty array must clear the image and not just do nothing. The
        // second image does the same for bytes in no known format.
        vel::image_freeimage image(4, 4, vel::pixel_argb{0xFF000000u});
        image.loadFromData(QByteArray(), {});
        QVERIFY(!image && !image.profile);
        vel::image_freeimage other(4, 4, vel::pixel_argb{0xFF000000u});
        other.loadFromData(QByteArray("garbage that no decoder takes"), {});
        QVERIFY(!other && !other.profile);
    }

    void embedded_profile_of_another_colour_model_data()
    {
        QTest::addColumn<int>("model"); // 0 grey, 1 Lab
        QTest::newRow("grey") << 0;
        QTest::newRow("Lab") << 1;
    }

    // Decoders turn grey and CMYK pixels into RGB but keep the file's profile:
    // the image must not keep a profile that no RGB transform can use.
    void embedded_profile_of_another_colour_model()
    {
        QFETCH(int, model);
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        // The curve is used for the grey profile only; the Lab profile takes the default white
        // point that lcms assumes for a null argument.
        cmsHPROFILE other = model == 0 ? cmsCreateGrayProfile(cmsD50_xyY(), curve) : cmsCreateLab4Profile(nullptr);
        // lcms stores its own copy of the curve in the profile, so the curve can be freed before
        // the profile is saved.
        cmsFreeToneCurve(curve);
        cmsUInt32Number size = 0;
        // With a null buffer lcms only reports the size needed. The array is then made that long
        // and the second call writes the profile into it.
        QVERIFY(cmsSaveProfileToMem(other, nullptr, &size));
        QByteArray icc(qsizetype(size), '\0');
        QVERIFY(cmsSaveProfileToMem(other, icc.data(), &size));
        cmsCloseProfile(other);

        FIBITMAP* bitmap = FreeImage_Allocate(4, 4, 24);
        const QString file = dir.filePath("other_model.jpg");
        QVERIFY(write_bitmap(bitmap, file, FIF_JPEG, 0, icc));
        FreeImage_Unload(bitmap);
        vel::image_unified<vel::image_freeimage> image(file, false, false, true);
        QVERIFY(image);
        // The file itself is a normal RGB picture, so it has to load with a profile and with
        // transforms in both directions, in spite of the unusable profile it carries.
        QVERIFY(image.profile && image.transform && image.transform_reverse);
        // The grey or Lab profile has to be gone and sRGB in its place; checking the colour model
        // as well as the description shows that the profile really is an RGB one.
        QCOMPARE(cmsGetColorSpace(image.profile), cmsSigRgbData);
        QVERIFY(description(image).startsWith("sRGB"));
    }
};

BL_TEST_GUILESS_MAIN(test_image_loading)
#include "test_image_loading.moc"
