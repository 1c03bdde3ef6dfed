/*
 * Times opening a 24-megapixel portrait JPEG through the toolkit's image loader against a bare
 * FreeImage decode of the same file. main writes the file into a temporary directory that lives
 * until all runs are over, then installs the source of the tags, and only then registers and runs
 * the paired cases. The tags come from ExifTool or, on request, from a fixed answer.
 */
#include "bench_images.h"
#include "bench_paired.h"

#include "bridges/exiftool.h"
#include "vel/image/adobe_rgb_profile.h"
#include "vel/image/icc_profile_bytes.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/metadata_bridge.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <FreeImage.h>
#include <lcms2.h>

namespace {

// A 24-megapixel camera JPEG shot in portrait: orientation 6 and an embedded
// profile, as a phone or camera writes it.
QString make_portrait_jpeg(const QTemporaryDir& dir)
{
    const int w = 6000, h = 4000;
    auto image = bl::bench::freeimage(w, h);
    // JPEG holds no alpha channel, so the pixels are saved from a 24-bit copy. The copy is a
    // separate bitmap and is unloaded below; image keeps its own.
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image.bitmap);
    void* profile = vel::load_adobe_rgb_profile();
    const QByteArray icc = vel::icc_profile_bytes(profile);
    cmsCloseProfile(static_cast<cmsHPROFILE>(profile));
    FreeImage_CreateICCProfile(rgb, const_cast<char*>(icc.constData()), long(icc.size()));
    const QString path = dir.filePath("portrait.jpg");
    const bool saved = FreeImage_Save(FIF_JPEG, rgb, QFile::encodeName(path).constData(), 90);
    FreeImage_Unload(rgb);
    // The # makes ExifTool take 6 as the raw tag value. A tool that is missing or crashes also
    // gives a nonzero result, and the empty path tells main to stop.
    if (!saved || QProcess::execute("exiftool", {"-q", "-overwrite_original", "-Orientation#=6", path}) != 0)
        return {};
    return path;
}

void register_cases(const QString& path)
{
    for (const int threads : {1, 4, 8}) {
        // 24,000,000 pixels * 4 bytes * 2 = 192,000,000 bytes per run.
        const std::size_t bytes = std::size_t(6000) * 4000 * 4 * 2;
        bl::bench::add_paired("open_24mp_jpeg_upright/vs_bare_decode", threads, bytes, 7, [=] {
            std::function<void()> ours = [=] {
                bl::bench::use_threads(threads);
                vel::image_unified<vel::image_freeimage> image;
                image.load(path, false, false, true);
                benchmark::DoNotOptimize(image.bitmap);
            };
            std::function<void()> reference = [=] {
                // Nothing here depends on threads, so between the three cases only our side's
                // setting changes.
                FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, QFile::encodeName(path).constData(), JPEG_ACCURATE);
                benchmark::DoNotOptimize(bitmap);
                FreeImage_Unload(bitmap);
            };
            return std::make_pair(ours, reference);
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = make_portrait_jpeg(dir);
    if (path.isEmpty()) {
        std::puts("could not write the test JPEG (is exiftool installed?)");
        return 1;
    }
    // BL_BENCH_INSTANT_TAGS set: the orientation tag without asking ExifTool,
    // to show what the read costs.
    if (qEnvironmentVariableIsEmpty("BL_BENCH_INSTANT_TAGS")) {
        vel::exiftool::install_metadata_bridge();
    } else {
        vel::metadata_bridge instant;
        // Gives the same answer for any path; the text is ExifTool's wording for orientation 6,
        // the value written into the file.
        instant.read_tags = [](const QString&, bool, bool) {
            return vel::exif_tag_map{{QStringLiteral("Orientation"), QStringLiteral("Rotate 90 CW")}};
        };
        vel::set_metadata_bridge(instant);
    }
    register_cases(path);
    const int result = bl::bench::run_paired_all(argc, argv);
    // Does nothing when no worker was started, as with the instant tags.
    vel::exiftool::shutdown(false);
    return result;
}
