// Filling the local thumbnail bar from folders of 200 and 1,000 JPEGs: the
// bar's own path (a tile per file, previews decoded by the background loader
// with their tags and handed to the tiles on the GUI thread) against libvips'
// thumbnailer in this process on the same files at the same 150 x 100 box and
// thread count, paired. The note gives the time until the first screenful of
// tiles shows its previews, for both, and our peak memory. "--one-core" runs
// everything, ExifTool too, on one processor.

#include "bench_images.h"
#include "bench_one_core.h"
#include "bench_paired.h"

#include "bridges/exiftool.h"
#include "dam/widget_thumbnail.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/image_unified_freeimage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

#ifdef BL_HAVE_VIPS
// GLib names a field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips.h>
#pragma pop_macro("signals")
#endif

namespace {

constexpr int most_files = 1000;
// Tiles of 85 px with 10 px gaps across a 1920 px wide bar.
constexpr int screenful = 20;

QStringList make_folder(const QTemporaryDir& dir)
{
    QStringList paths;
    QImage image(1200, 800, QImage::Format_RGB32);
    for (int i = 0; i < most_files; ++i) {
        image.fill(QColor::fromHsv(i * 7 % 360, 160, 200));
        QPainter painter(&image);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        const QString path = dir.filePath(QString("img_%1.jpg").arg(i, 4, 10, QChar('0')));
        image.save(path, "JPEG", 85);
        paths << path;
    }
    return paths;
}

struct fill_figures
{
    std::vector<double> first_screen_ms;
    std::vector<double> vips_first_screen_ms;
    double peak_mb = 0;
};

// The bar's own path: one tile per file, previews decoded by the background
// loader and handed to the tiles on the GUI thread.
void fill_bar(const QStringList& paths, fill_figures& figures)
{
    bl::bench::reset_peak_memory();
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    QHash<QString, widget_thumbnail*> tiles;
    vel::background_image_loader_freeimage loader(0);
    QElapsedTimer clock;
    clock.start();
    for (const QString& path : paths) {
        auto* tile = new widget_thumbnail(path, &row);
        layout->addWidget(tile);
        tiles.insert(path, tile);
        loader.queue_image_load(path, 150, 100);
    }
    int delivered = 0;
    QEventLoop loop;
    QObject::connect(&loader, &vel::background_image_loader_freeimage::signal_image_loaded_with_size, &loop,
                     [&](const vel::image_unified<vel::image_freeimage>& image, const QString& path, QSize size) {
                         if (widget_thumbnail* tile = tiles.value(path)) {
                             tile->image = image.to_crossbreed();
                             tile->full_size = size;
                         }
                         if (++delivered == screenful)
                             figures.first_screen_ms.push_back(clock.nsecsElapsed() / 1e6);
                         if (delivered == paths.size())
                             loop.quit();
                     }, Qt::QueuedConnection);
    loop.exec();
    figures.peak_mb = std::max(figures.peak_mb, bl::bench::peak_memory_mb());
}

#ifdef BL_HAVE_VIPS
void fill_vips(const QStringList& paths, fill_figures& figures)
{
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    for (const QString& path : paths) {
        VipsImage* out = nullptr;
        if (vips_thumbnail(path.toUtf8().constData(), &out, 150, "height", 100, nullptr) == 0) {
            void* pixels = vips_image_write_to_memory(out, nullptr);
            g_free(pixels);
            g_object_unref(out);
        }
        if (++done == screenful)
            figures.vips_first_screen_ms.push_back(clock.nsecsElapsed() / 1e6);
    }
}
#endif

void register_cases(const QStringList& all)
{
#ifdef BL_HAVE_VIPS
    for (const int count : {200, most_files}) {
        const QStringList paths = all.mid(0, count);
        for (const int threads : {1, 8}) {
            const std::string label = "thumbnail_bar_" + std::to_string(count) + "_jpeg/vs_libvips"
                + bl::bench::core_label();
            bl::bench::add_paired(label, threads, 0, count > 200 ? 3 : 5, [=] {
                auto figures = std::make_shared<fill_figures>();
                std::function<void()> ours = [=] {
                    bl::bench::use_threads(threads);
                    fill_bar(paths, *figures);
                    char note[128];
                    std::snprintf(note, sizeof note, "first screenful %.0f ms (libvips %.0f ms), peak %.0f MB",
                                  bl::bench::median(figures->first_screen_ms),
                                  bl::bench::median(figures->vips_first_screen_ms), figures->peak_mb);
                    bl::bench::paired_note() = note;
                };
                std::function<void()> reference = [=] {
                    vips_concurrency_set(threads);
                    fill_vips(paths, *figures);
                };
                return std::make_pair(ours, reference);
            });
        }
    }
#else
    (void)all;
    std::puts("libvips (libvips-dev) not installed: no reference for the thumbnail bar");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    bl::bench::pin_to_one_core_if_asked(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef BL_HAVE_VIPS
    if (VIPS_INIT(argv[0]))
        return 1;
#endif
    QTemporaryDir dir;
    const QStringList paths = make_folder(dir);
    vel::exiftool::install_metadata_bridge();
    register_cases(paths);
    const int result = bl::bench::run_paired_all(argc, argv);
    vel::exiftool::shutdown(false);
    return result;
}
