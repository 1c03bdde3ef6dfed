// A folder of 200 camera-sized JPEGs turned into 150 x 100 thumbnails: the
// background loader (as the thumbnail bars use it) against libvips'
// vipsthumbnail over the same files at the same box and thread count. The
// note gives our time to the 20th thumbnail and our peak memory.

#include "bench_images.h"
#include "bench_paired.h"

#include "exiftool.h"
#include "vel/image/adobe_rgb_profile.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/icc_profile_bytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <FreeImage.h>
#include <lcms2.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr int file_count = 200;
constexpr int first_screen = 20;
const QSize box(150, 100);

// Smooth content with some detail, as photos compress; every other file has
// an embedded profile and every fourth is a portrait shot (orientation 6).
QStringList make_folder(const QTemporaryDir& dir)
{
    const int w = 3000, h = 2000;
    void* adobe = vel::load_adobe_rgb_profile();
    QByteArray icc = vel::icc_profile_bytes(adobe);
    cmsCloseProfile(static_cast<cmsHPROFILE>(adobe));
    QStringList paths, portraits;
    for (int i = 0; i < file_count; ++i) {
        FIBITMAP* rgb = FreeImage_Allocate(w, h, 24);
        for (int y = 0; y < h; ++y) {
            BYTE* row = FreeImage_GetScanLine(rgb, y);
            for (int x = 0; x < w; ++x, row += 3) {
                row[0] = BYTE((x + i * 13) * 255 / w);
                row[1] = BYTE((y * 255 / h) ^ ((x / 40 + y / 40 + i) % 2 ? 0x20 : 0));
                row[2] = BYTE((x * y / 997 + i) & 0xFF);
            }
        }
        if (i % 2)
            FreeImage_CreateICCProfile(rgb, icc.data(), long(icc.size()));
        const QString path = dir.filePath(QString("img_%1.jpg").arg(i, 3, 10, QChar('0')));
        FreeImage_Save(FIF_JPEG, rgb, QFile::encodeName(path).constData(), 90);
        FreeImage_Unload(rgb);
        paths << path;
        if (i % 4 == 0)
            portraits << path;
    }
    QProcess::execute("exiftool", QStringList{"-q", "-overwrite_original", "-Orientation#=6"} + portraits);
    return paths;
}

// Peak resident memory since the last reset_peak_memory(), in MB.
double peak_memory_mb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void reset_peak_memory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct fill_figures
{
    std::vector<double> first_screen_ms;
    double peak_mb = 0;
};

// All files through one loader, as a thumbnail bar queues them; returns when
// the last result has arrived.
void fill(const QStringList& paths, fill_figures& figures)
{
    reset_peak_memory();
    const double base_mb = peak_memory_mb();
    vel::background_image_loader_freeimage loader(0);
    QElapsedTimer clock;
    clock.start();
    int delivered = 0;
    QEventLoop loop;
    QObject::connect(&loader, &vel::background_image_loader_freeimage::signal_image_loaded_with_size, &loop,
                     [&](const vel::image_unified<vel::image_freeimage>& image, const QString&, QSize) {
                         benchmark::DoNotOptimize(image.bitmap);
                         if (++delivered == first_screen)
                             figures.first_screen_ms.push_back(clock.nsecsElapsed() / 1e6);
                         if (delivered == paths.size())
                             loop.quit();
                     });
    for (const QString& path : paths)
        loader.queue_image_load(path, box.width(), box.height());
    loop.exec();
    figures.peak_mb = std::max(figures.peak_mb, peak_memory_mb() - base_mb);
}

void register_cases(const QStringList& paths, const QString& vips_out)
{
    for (const int threads : {1, 4}) {
        bl::bench::add_paired("thumbnails_200_jpeg_150x100/vs_vipsthumbnail", threads, 0, 5, [=] {
            auto figures = std::make_shared<fill_figures>();
            std::function<void()> ours = [=] {
                bl::bench::use_threads(threads);
                fill(paths, *figures);
                char note[96];
                std::snprintf(note, sizeof note, "20th after %.0f ms, peak +%.0f MB",
                              bl::bench::median(figures->first_screen_ms), figures->peak_mb);
                bl::bench::paired_note() = note;
            };
            std::function<void()> reference = [=] {
                QProcess vips;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("VIPS_CONCURRENCY", QString::number(threads));
                vips.setProcessEnvironment(env);
                vips.start("vipsthumbnail", QStringList{"-s", "150x100", "-o", vips_out + "/%s.jpg"} + paths);
                vips.waitForFinished(-1);
            };
            return std::make_pair(ours, reference);
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable("vipsthumbnail").isEmpty()) {
        std::puts("vipsthumbnail not installed (Debian's libvips-tools): no reference for the thumbnails");
        return 0;
    }
    QTemporaryDir dir, vips_out;
    const QStringList paths = make_folder(dir);
    // BL_BENCH_NO_TAGS set: no ExifTool reads, to show what they cost.
    if (qEnvironmentVariableIsEmpty("BL_BENCH_NO_TAGS"))
        vel::exiftool::install_metadata_bridge();
    register_cases(paths, vips_out.path());
    const int result = bl::bench::run_paired_all(argc, argv);
    vel::exiftool::shutdown(false);
    return result;
}
