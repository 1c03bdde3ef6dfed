// Folders of 200 and 1,000 camera-sized JPEGs turned into 150 x 100
// thumbnails: the background loader (as the thumbnail bars use it, tags read
// by ExifTool) against libvips' vipsthumbnail over the same files at the same
// box and thread count, paired. The note gives both sides' time to the 20th
// thumbnail (ours; vipsthumbnail reports none) and peak memory. "--one-core"
// runs everything, ExifTool and vipsthumbnail too, on one processor.

#include "bench_images.h"
#include "bench_one_core.h"
#include "bench_paired.h"

#include "bridges/exiftool.h"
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

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

extern char** environ;

namespace {

constexpr int distinct_files = 200;
constexpr int first_screen = 20;
const QSize box(150, 100);

// Smooth content with some detail, as photos compress; every other file has
// an embedded profile and every fourth is a portrait shot (orientation 6).
// Larger folders repeat the files under other names (hard links: the same
// bytes, other files to both sides).
QStringList make_folder(const QTemporaryDir& dir, int count)
{
    const int w = 3000, h = 2000;
    void* adobe = vel::load_adobe_rgb_profile();
    QByteArray icc = vel::icc_profile_bytes(adobe);
    cmsCloseProfile(static_cast<cmsHPROFILE>(adobe));
    QStringList paths, portraits;
    for (int i = 0; i < distinct_files; ++i) {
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
        const QString path = dir.filePath(QString("img_%1.jpg").arg(i, 4, 10, QChar('0')));
        FreeImage_Save(FIF_JPEG, rgb, QFile::encodeName(path).constData(), 90);
        FreeImage_Unload(rgb);
        paths << path;
        if (i % 4 == 0)
            portraits << path;
    }
    QProcess::execute("exiftool", QStringList{"-q", "-overwrite_original", "-Orientation#=6"} + portraits);
    for (int i = distinct_files; i < count; ++i) {
        const QString path = dir.filePath(QString("img_%1.jpg").arg(i, 4, 10, QChar('0')));
        if (::link(QFile::encodeName(paths[i % distinct_files]).constData(), QFile::encodeName(path).constData()) == 0)
            paths << path;
    }
    return paths;
}

struct fill_figures
{
    std::vector<double> first_screen_ms;
    double peak_mb = 0;
    double vips_peak_mb = 0;
};

// All files through one loader, as a thumbnail bar queues them; returns when
// the last result has arrived.
void fill(const QStringList& paths, fill_figures& figures)
{
    bl::bench::reset_peak_memory();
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
    figures.peak_mb = std::max(figures.peak_mb, bl::bench::peak_memory_mb());
}

// vipsthumbnail over all files in one run; gives its peak memory in MB.
double run_vipsthumbnail(const QStringList& paths, const QString& out_dir, int threads)
{
    std::vector<std::string> args{"vipsthumbnail", "-s", "150x100", "-o", (out_dir + "/%s.jpg").toStdString()};
    for (const QString& path : paths)
        args.push_back(path.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string concurrency = "VIPS_CONCURRENCY=" + std::to_string(threads);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VIPS_CONCURRENCY=", 17) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char*>(concurrency.c_str()));
    env.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "vipsthumbnail", nullptr, nullptr, argv.data(), env.data()) != 0)
        return 0;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss / 1024.0;
}

void register_cases(const QStringList& all, const QString& vips_out)
{
    for (const int count : {200, 1000}) {
        const QStringList paths = all.mid(0, count);
        for (const int threads : {1, 8}) {
            const std::string label = "thumbnails_" + std::to_string(count) + "_jpeg_150x100/vs_vipsthumbnail"
                + bl::bench::core_label();
            bl::bench::add_paired(label, threads, 0, count > 200 ? 3 : 5, [=] {
                auto figures = std::make_shared<fill_figures>();
                std::function<void()> ours = [=] {
                    bl::bench::use_threads(threads);
                    fill(paths, *figures);
                    char note[128];
                    std::snprintf(note, sizeof note, "20th after %.0f ms, peak %.0f MB (vipsthumbnail %.0f MB)",
                                  bl::bench::median(figures->first_screen_ms), figures->peak_mb,
                                  figures->vips_peak_mb);
                    bl::bench::paired_note() = note;
                };
                std::function<void()> reference = [=] {
                    figures->vips_peak_mb = std::max(figures->vips_peak_mb, run_vipsthumbnail(paths, vips_out, threads));
                };
                return std::make_pair(ours, reference);
            });
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    bl::bench::pin_to_one_core_if_asked(argc, argv);
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable("vipsthumbnail").isEmpty()) {
        std::puts("vipsthumbnail not installed (Debian's libvips-tools): no reference for the thumbnails");
        return 0;
    }
    QTemporaryDir dir, vips_out;
    const QStringList paths = make_folder(dir, 1000);
    // BL_BENCH_NO_TAGS set: no ExifTool reads, to show what they cost.
    if (qEnvironmentVariableIsEmpty("BL_BENCH_NO_TAGS"))
        vel::exiftool::install_metadata_bridge();
    register_cases(paths, vips_out.path());
    const int result = bl::bench::run_paired_all(argc, argv);
    vel::exiftool::shutdown(false);
    return result;
}
