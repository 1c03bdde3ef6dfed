// Filling the local thumbnail bar from folders of 200 and 1,000 JPEGs: the
// bar's own path (tiles made a batch a turn, previews decoded by the
// background loader with their tags and handed to the tiles on the GUI thread) against libvips'
// thumbnailer in this process on the same files at the same 150 x 100 box and
// thread count, paired. The note gives the time until the first screenful of
// tiles shows its previews, for both, and our peak memory. "--one-core" runs
// everything, ExifTool too, on one processor. "--stages" instead times the
// stages of one thumbnail one by one over the 1,000 files, each alone.

#include "bench_images.h"
#include "bench_one_core.h"
#include "bench_paired.h"

#include "bridges/exiftool.h"
#include "app/thumbnail_tile_row.h"
#include "dam/widget_thumbnail.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/image_file_name_filters.h"
#include "vel/image/image_freeimage.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/metadata_bridge.h"

#include <FreeImage.h>

#include <QApplication>
#include <QDir>
#include <QThread>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <unistd.h>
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

// Resident memory now, in MB.
double resident_mb()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct fill_figures
{
    std::vector<double> first_screen_ms;
    std::vector<double> vips_first_screen_ms;
    double peak_mb = 0;
    // What the process held as the side started: the rest of the peak is the side's own.
    double start_mb = 0;
    double vips_peak_mb = 0;
    double vips_start_mb = 0;
};

// A row of tiles in a shown scroll area as wide as a large screen, as the bar holds them.
struct shown_row
{
    QScrollArea area;
    QHBoxLayout* layout = nullptr;

    shown_row()
    {
        area.resize(1920, 100);
        area.setWidgetResizable(true);
        auto* row = new QWidget;
        layout = new QHBoxLayout(row);
        layout->addStretch(1);
        area.setWidget(row);
        area.show();
        QCoreApplication::processEvents();
    }
};

QHash<QString, int> places_of(const QStringList& paths)
{
    QHash<QString, int> place;
    for (int i = 0; i < paths.size(); ++i)
        place.insert(paths[i], i);
    return place;
}

// The bar's own path: tiles made a batch a turn of the event loop in a shown
// scroll area, as the window makes them, their previews decoded by the
// background loader and handed to the tiles on the GUI thread.
void fill_bar(const QStringList& paths, fill_figures& figures)
{
    bl::bench::reset_peak_memory();
    const double start_mb = resident_mb();
    shown_row bar;
    QHBoxLayout* layout = bar.layout;
    QHash<QString, widget_thumbnail*> tiles;
    const QHash<QString, int> place = places_of(paths);
    vel::background_image_loader_freeimage loader(0);
    QElapsedTimer clock;
    clock.start();
    int made = 0;
    int delivered = 0;
    int first_screen_delivered = 0;
    QEventLoop loop;
    std::function<void()> make_batch = [&] {
        const QStringList batch = paths.mid(made, thumbnail_tile_row::tiles_per_turn);
        made += int(batch.size());
        thumbnail_tile_row::make_and_place(layout, batch, place, [&](widget_thumbnail* tile) {
            tiles.insert(tile->path, tile);
            loader.queue_image_load(tile->path, 150, 100);
        });
        if (made < paths.size())
            QTimer::singleShot(0, &loop, make_batch);
    };
    QObject::connect(&loader, &vel::background_image_loader_freeimage::signal_image_loaded_with_size, &loop,
                     [&](const vel::image_unified<vel::image_freeimage>& image, const QString& path, QSize size) {
                         if (widget_thumbnail* tile = tiles.value(path)) {
                             tile->image = image.to_crossbreed();
                             tile->image.copy_file_info(image);
                             tile->full_size = size;
                             tile->update();
                         }
                         if (place.value(path) < screenful && ++first_screen_delivered == screenful)
                             figures.first_screen_ms.push_back(clock.nsecsElapsed() / 1e6);
                         if (++delivered == paths.size())
                             loop.quit();
                     }, Qt::QueuedConnection);
    make_batch();
    loop.exec();
    const double peak = bl::bench::peak_memory_mb();
    if (peak - start_mb > figures.peak_mb - figures.start_mb) {
        figures.peak_mb = peak;
        figures.start_mb = start_mb;
    }
}

#ifdef BL_HAVE_VIPS
void fill_vips(const QStringList& paths, fill_figures& figures)
{
    bl::bench::reset_peak_memory();
    const double start_mb = resident_mb();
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
    const double peak = bl::bench::peak_memory_mb();
    if (peak - start_mb > figures.vips_peak_mb - figures.vips_start_mb) {
        figures.vips_peak_mb = peak;
        figures.vips_start_mb = start_mb;
    }
}
#endif

void print_stage(const char* name, double ms, int count, const char* note = "")
{
    std::printf("%-34s %9.1f ms  %7.3f ms per file  %s\n", name, ms, ms / count, note);
}

// Each stage of the bar's thumbnails alone over the files, in the order a
// thumbnail passes them, at the pool's thread count.
void print_stages(const QStringList& paths, int threads)
{
    bl::bench::use_threads(threads);
    const int n = int(paths.size());
    const QSize box(150, 100);
    std::printf("\nstages of %d thumbnails, %d thread(s), load %.1f\n", n, threads, bl::bench::machine_load());
    QElapsedTimer clock;

    clock.start();
    QDir dir(QFileInfo(paths.first()).absolutePath());
    dir.setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDot | QDir::NoDotDot);
    dir.setSorting(QDir::Name);
    dir.setNameFilters(vel::imageFileNameFilters());
    const QFileInfoList listing = dir.entryInfoList();
    print_stage("listing (names, sorted)", clock.nsecsElapsed() / 1e6, n);

    {
        // A batch a turn into a shown row, as the bar makes them, laid out after each.
        shown_row bar;
        QHBoxLayout* layout = bar.layout;
        const QHash<QString, int> place = places_of(paths);
        const double before = resident_mb();
        double first_batch = 0;
        clock.restart();
        for (int i = 0; i < n; i += thumbnail_tile_row::tiles_per_turn) {
            thumbnail_tile_row::make_and_place(layout, paths.mid(i, thumbnail_tile_row::tiles_per_turn), place,
                                               [](widget_thumbnail*) {});
            QCoreApplication::processEvents();
            if (i == 0)
                first_batch = clock.nsecsElapsed() / 1e6;
        }
        char note[112];
        std::snprintf(note, sizeof note, "(first batch of %d shown after %.1f ms; %.0f MB)",
                      thumbnail_tile_row::tiles_per_turn, first_batch, resident_mb() - before);
        print_stage("tile creation, shown and laid out", clock.nsecsElapsed() / 1e6, n, note);
    }

    clock.restart();
    for (const QString& path : paths)
        vel::metadata_read_named_tags(path, vel::image_unified<vel::image_freeimage>::box_load_tags());
    print_stage("ExifTool tag read, one per file", clock.nsecsElapsed() / 1e6, n);
    QList<vel::exif_tag_map> tags;
    clock.restart();
    for (int i = 0; i < n; i += 32)
        tags += vel::metadata_read_named_tags_of_files(paths.mid(i, 32),
                                                       vel::image_unified<vel::image_freeimage>::box_load_tags());
    print_stage("ExifTool tag read, 32 per task", clock.nsecsElapsed() / 1e6, n);

    // The bench's pictures are 1200 x 800: a decode at 1/8 fills the box.
    clock.restart();
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        FIBITMAP* header = FreeImage_Load(FIF_JPEG, name.constData(), FIF_LOAD_NOPIXELS);
        FreeImage_Unload(header);
    }
    print_stage("header read", clock.nsecsElapsed() / 1e6, n);
    clock.restart();
    for (const QString& path : paths)
        FreeImage_Unload(vel::image_freeimage::decode_file(path, false, 150));
    const double decode_ms = clock.nsecsElapsed() / 1e6;
    print_stage("decode at 1/8", decode_ms, n);

    std::vector<vel::image_unified<vel::image_freeimage>> loaded(paths.size());
    std::vector<vel::box_load> boxes(paths.size());
    clock.restart();
    for (int i = 0; i < n; ++i)
        boxes[std::size_t(i)] = loaded[std::size_t(i)].load_for_box_with_tags(paths[i], box, tags.value(i));
    print_stage("header + decode + profile, upright", clock.nsecsElapsed() / 1e6, n);
    clock.restart();
    for (int i = 0; i < n; ++i) {
        vel::image_unified<vel::image_freeimage>& image = loaded[std::size_t(i)];
        image.convert_to_32_bits();
        image = image.scaled_fast_from_reduced(boxes[std::size_t(i)], 150, 100);
    }
    print_stage("scale into the box", clock.nsecsElapsed() / 1e6, n);

    {
        // From the loader's thread to the tiles on the GUI thread, as the bar takes them.
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        std::vector<widget_thumbnail*> tiles;
        for (const QString& path : paths) {
            tiles.push_back(new widget_thumbnail(path, &row));
            layout->addWidget(tiles.back());
        }
        QObject receiver;
        int got = 0;
        double gui_ms = 0;
        QEventLoop loop;
        std::unique_ptr<QThread> sender(QThread::create([&] {
            for (int i = 0; i < n; ++i)
                QMetaObject::invokeMethod(&receiver, [&, i, image = loaded[std::size_t(i)]] {
                    QElapsedTimer own;
                    own.start();
                    tiles[std::size_t(i)]->image = image.to_crossbreed();
                    tiles[std::size_t(i)]->image.copy_file_info(image);
                    tiles[std::size_t(i)]->update();
                    gui_ms += own.nsecsElapsed() / 1e6;
                    if (++got == n)
                        loop.quit();
                }, Qt::QueuedConnection);
        }));
        clock.restart();
        sender->start();
        loop.exec();
        sender->wait();
        char note[96];
        std::snprintf(note, sizeof note, "(%.1f ms of it on the GUI thread)", gui_ms);
        print_stage("hand-over to the GUI thread", clock.nsecsElapsed() / 1e6, n, note);

        // A screenful of tiles with their previews, painted again and again.
        row.resize(1920, 124);
        row.show();
        QCoreApplication::processEvents();
        QPixmap target(row.size());
        const int rounds = 20;
        clock.restart();
        for (int r = 0; r < rounds; ++r)
            row.render(&target, QPoint(), QRegion(0, 0, 1920, 124));
        print_stage("paint of a screenful of tiles", clock.nsecsElapsed() / 1e6 / rounds, screenful,
                    "(one screenful)");
    }
}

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
                    char note[192];
                    std::snprintf(note, sizeof note,
                                  "first screenful %.0f ms (libvips %.0f ms), peak %.0f MB of which %.0f its own "
                                  "(libvips %.0f)",
                                  bl::bench::median(figures->first_screen_ms),
                                  bl::bench::median(figures->vips_first_screen_ms), figures->peak_mb,
                                  figures->peak_mb - figures->start_mb, figures->vips_peak_mb - figures->vips_start_mb);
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
    bool stages = false;
    for (int i = 1; i < argc; ++i)
        stages = stages || std::strcmp(argv[i], "--stages") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef BL_HAVE_VIPS
    if (VIPS_INIT(argv[0]))
        return 1;
#endif
    QTemporaryDir dir;
    const QStringList paths = make_folder(dir);
    vel::exiftool::install_metadata_bridge();
    if (stages) {
        for (const int threads : {1, 8})
            print_stages(paths, threads);
        vel::exiftool::shutdown(false);
        return 0;
    }
    register_cases(paths);
    const int result = bl::bench::run_paired_all(argc, argv);
    vel::exiftool::shutdown(false);
    return result;
}
