// Filling the local thumbnail bar from a folder of 1,000 JPEGs: the time until the first screenful
// of tiles shows its previews, until the whole folder does, and the peak memory. With libvips
// installed its thumbnailer runs beside it on the same files at the same 150 x 100 box, one thread
// each, in interleaved rounds.

// glib names a struct field "signals", which Qt defines as a macro: vips comes first.
#ifdef BL_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "widget_thumbnail.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/image_unified_freeimage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>


namespace {

constexpr int file_count = 1000;
// Tiles of 85 px with 10 px gaps across a 1920 px wide bar.
constexpr int screenful = 20;

QStringList make_folder(const QTemporaryDir& dir)
{
    QStringList paths;
    QImage image(1200, 800, QImage::Format_RGB32);
    for (int i = 0; i < file_count; ++i) {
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

double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct fill_times
{
    double first_screen_ms = 0;
    double whole_ms = 0;
};

// The bar's own path: one tile per file, previews decoded by the background loader and handed
// to the tiles on the GUI thread.
fill_times fill_bar(const QStringList& paths)
{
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
    fill_times times;
    int delivered = 0;
    QEventLoop loop;
    QObject::connect(&loader, &vel::background_image_loader_freeimage::signal_image_loaded_with_size, &loop,
                     [&](const vel::image_unified<vel::image_freeimage>& image, const QString& path, QSize size) {
                         if (widget_thumbnail* tile = tiles.value(path)) {
                             tile->image = image.to_crossbreed();
                             tile->full_size = size;
                         }
                         if (++delivered == screenful)
                             times.first_screen_ms = clock.nsecsElapsed() / 1e6;
                         if (delivered == paths.size()) {
                             times.whole_ms = clock.nsecsElapsed() / 1e6;
                             loop.quit();
                         }
                     }, Qt::QueuedConnection);
    loop.exec();
    return times;
}

#ifdef BL_HAVE_VIPS
fill_times fill_vips(const QStringList& paths)
{
    fill_times times;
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
            times.first_screen_ms = clock.nsecsElapsed() / 1e6;
    }
    times.whole_ms = clock.nsecsElapsed() / 1e6;
    return times;
}
#endif

QStringList* folder_paths = nullptr;

void BM_fill_thumbnail_bar(benchmark::State& state)
{
    double first = 0, whole = 0, vips_first = 0, vips_whole = 0;
    int round = 0;
    for (auto _ : state) {
        const bool vips_first_in_round = round++ % 2 == 1;
#ifdef BL_HAVE_VIPS
        if (vips_first_in_round) {
            const fill_times v = fill_vips(*folder_paths);
            vips_first += v.first_screen_ms;
            vips_whole += v.whole_ms;
        }
#endif
        const fill_times t = fill_bar(*folder_paths);
        first += t.first_screen_ms;
        whole += t.whole_ms;
        state.SetIterationTime(t.whole_ms / 1000.0);
#ifdef BL_HAVE_VIPS
        if (!vips_first_in_round) {
            const fill_times v = fill_vips(*folder_paths);
            vips_first += v.first_screen_ms;
            vips_whole += v.whole_ms;
        }
#endif
        (void)vips_first_in_round;
    }
    const double n = double(state.iterations());
    state.counters["first_screen_ms"] = first / n;
    state.counters["whole_folder_ms"] = whole / n;
    state.counters["peak_rss_mb"] = peak_rss_mb();
#ifdef BL_HAVE_VIPS
    state.counters["vips_first_screen_ms"] = vips_first / n;
    state.counters["vips_whole_folder_ms"] = vips_whole / n;
    state.counters["vips_over_ours"] = vips_whole / whole;
#else
    (void)vips_first;
    (void)vips_whole;
#endif
}
BENCHMARK(BM_fill_thumbnail_bar)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef BL_HAVE_VIPS
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_concurrency_set(1);
#else
    std::puts("libvips not installed: running without the comparison");
#endif
    QTemporaryDir dir;
    QStringList paths = make_folder(dir);
    folder_paths = &paths;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
