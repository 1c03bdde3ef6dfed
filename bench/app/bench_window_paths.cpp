// The window's own paths, timed from the user's action to the picture on
// screen, each paired with a reference that computes the same:
// - a click on a tile of a 24 or 48 megapixel JPEG, or of a 24 megapixel one
//   turned upright by its orientation tag, until the view shows it, against a
//   bare decode of the same file;
// - the display recompute after a fader move on a 24 megapixel picture,
//   against the scalar display kernel over the view and the navigator on one
//   thread;
// - the same recompute while the thumbnail bar fills and neighbours preload,
//   against the recompute on an idle machine;
// - a Create click until the view shows the result, against the demo
//   relay's answer to the same request: the note gives the time beyond it.
// The window runs offscreen in a throw-away home, against the demo relay.

#include "bench_images.h"
#include "bench_paired.h"

#include "prompt_ui/PromptBox.h"
#include "demo_relay.h"
#include "app/display_kernel.h"
#include "bridges/exiftool.h"
#include "app/main_window.h"
#include "connector/nexo_live_url.h"
#include "app/service_urls.h"
#include "test_environment.h"
#include "dam/widget_thumbnail.h"

#include "vel/core/global_storage.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/message_box.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <FreeImage.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int cold_copies = 16;

// Smooth shading with fine detail, as camera pictures compress.
QString write_photo(const QString& path, int w, int h)
{
    FIBITMAP* rgb = FreeImage_Allocate(w, h, 24);
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(rgb, y);
        for (int x = 0; x < w; ++x, row += 3) {
            row[0] = BYTE(x * 255 / w);
            row[1] = BYTE((y * 255 / h) ^ ((x / 40 + y / 40) % 2 ? 0x20 : 0));
            row[2] = BYTE((x * y / 997) & 0xFF);
        }
    }
    const bool saved = FreeImage_Save(FIF_JPEG, rgb, QFile::encodeName(path).constData(), 90);
    FreeImage_Unload(rgb);
    return saved ? path : QString();
}

// Spins the event loop until pred() holds; false after limit_ms.
template<class Pred>
bool spin_until(Pred pred, int limit_ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts the paints of a widget.
class paint_counter : public QObject
{
public:
    explicit paint_counter(QWidget* widget, std::function<bool()> ready = {}) : watched(widget), ready(std::move(ready))
    {
        widget->installEventFilter(this);
    }
    ~paint_counter() override
    {
        if (watched)
            watched->removeEventFilter(this);
    }
    int paints = 0;
    // Paints that started while ready() held, and when the first of them ended.
    int ready_paints = 0;
    qint64 ready_paint_done_ns = -1;
    QElapsedTimer clock;

    // Events until the widget has painted once more after this call.
    void wait_for_next()
    {
        const int before = paints;
        // Painting happens in the handler: the count rises as it starts, the loop returns when it is done.
        spin_until([&] { return paints > before; });
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == watched && event->type() == QEvent::Paint) {
            ++paints;
            if (ready && ready() && ready_paints++ == 0) {
                // This paint is the one timed: it is dispatched here, so that its end is known.
                watched->removeEventFilter(this);
                QCoreApplication::sendEvent(watched, event);
                ready_paint_done_ns = clock.nsecsElapsed();
                watched->installEventFilter(this);
                return true;
            }
        }
        return false;
    }

private:
    QPointer<QWidget> watched;
    std::function<bool()> ready;
};

// The demo relay on a thread of its own, so that its drawing of pictures is
// not done by the window's thread.
class relay_thread
{
public:
    relay_thread()
    {
        thread.start();
        context.moveToThread(&thread);
        QMetaObject::invokeMethod(&context, [this] {
            relay = std::make_unique<demo_relay>();
            relay->service().server().set_recording(true); // the reference replays the window's request
        }, Qt::BlockingQueuedConnection);
    }
    ~relay_thread()
    {
        QMetaObject::invokeMethod(&context, [this] { relay.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QString base_url() const { return relay->base_url(); }
    void set_credentials(const QString& token, const QString& account)
    {
        QMetaObject::invokeMethod(&context, [&] { relay->service().set_credentials(token, account); },
                                  Qt::BlockingQueuedConnection);
    }
    bl::test::recorded_request last_request()
    {
        bl::test::recorded_request last;
        QMetaObject::invokeMethod(&context, [&] { last = relay->service().server().requests().last(); },
                                  Qt::BlockingQueuedConnection);
        return last;
    }

private:
    QThread thread;
    QObject context;
    std::unique_ptr<demo_relay> relay;
};

// The window as the program builds it, in this process's throw-away home.
std::unique_ptr<MainWindow> make_window(const QString& relay_url)
{
    vel::global_storage<std::string, bool>::erase("lc_dont_save_settings");
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("start_tour"), false);
    settings.setValue(QLatin1String(relay_base_url_key), relay_url);
    settings.setValue(QLatin1String(vel::nexo::live_url_settings_key), QStringLiteral("http://127.0.0.1:9/api/v1"));
    settings.sync();
    auto window = std::make_unique<MainWindow>();
    window->resize(1920, 1080);
    window->show();
    spin_until([&] { return window->image_view().ready(); });
    return window;
}

QWidget* viewport_of(MainWindow& window)
{
    return window.image_view().area()->view->view->viewport();
}

widget_thumbnail* tile_of(MainWindow& window, const QString& path)
{
    for (widget_thumbnail* tile : window.folder().local_row_tiles())
        if (QFileInfo(tile->path) == QFileInfo(path))
            return tile;
    return nullptr;
}

// Hard links of one picture under other names: the same bytes, files the
// window has not seen (its cache and preloads go by path).
QStringList cold_names(const QString& picture, const QString& folder)
{
    QStringList names;
    for (int i = 0; i < cold_copies; ++i) {
        const QString name = QDir(folder).filePath(QString("shot_%1.jpg").arg(i, 2, 10, QChar('0')));
        if (::link(QFile::encodeName(picture).constData(), QFile::encodeName(name).constData()) == 0)
            names << name;
    }
    return names;
}

struct shared_state
{
    std::unique_ptr<relay_thread> relay;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir files;
    QString photo_24;
    QString photo_48;
    QString photo_24_turned;
};

shared_state* state = nullptr;

// A click on tiles until the view has painted their picture. Every other
// copy is opened, so that none was preloaded as a neighbour; the preloads of
// the last open end before the next, untimed.
void add_open_case(const std::string& label, const QString& picture)
{
    for (const int threads : {1, 8}) {
        bl::bench::add_paired(label, threads, 0, 5, [=] {
            const QString folder = state->files.filePath(QString("open_%1_%2").arg(QFileInfo(picture).baseName()).arg(threads));
            QDir().mkpath(folder);
            const QStringList names = cold_names(picture, folder);
            MainWindow& window = *state->window;
            window.folder().use_project_folder(folder);
            spin_until([&] {
                return window.folder().local_row_tiles().size() == names.size() && !window.folder().thumbnails_pending();
            });
            auto next = std::make_shared<int>(0);
            auto preloads = std::make_shared<int>(0);
            QObject::connect(window.image_view().loader(), &vel::background_image_loader_freeimage::signal_image_loaded,
                             &window, [preloads](const auto&, const QString&) { ++*preloads; });
            std::function<void()> ours = [=, &window] {
                bl::bench::use_threads(threads);
                const QString name = names.value((*next * 2 + 1) % names.size());
                ++*next;
                widget_thumbnail* tile = tile_of(window, name);
                if (!tile) {
                    const auto tiles = window.folder().local_row_tiles();
                    std::fprintf(stderr, "no tile for %s among %d, project %s, first %s\n", qPrintable(name),
                                 int(tiles.size()), qPrintable(window.folder().project_folder()),
                                 tiles.isEmpty() ? "" : qPrintable(tiles.first()->path));
                    return;
                }
                paint_counter painted(viewport_of(window));
                const int preloaded = *preloads;
                QElapsedTimer clock;
                clock.start();
                // Where a user clicks: the face the tile holds over its middle.
                QWidget* face = tile->childAt(tile->rect().center());
                QTest::mouseClick(face ? face : tile, Qt::LeftButton);
                painted.wait_for_next();
                bl::bench::paired_measured_ms() = clock.nsecsElapsed() / 1e6;
                std::fprintf(stderr, "opened %s in %.0f ms, view file %s, paints %d\n", qPrintable(name),
                             bl::bench::paired_measured_ms(), qPrintable(window.image_view().shown_file()), painted.paints);
                spin_until([&] { return *preloads >= preloaded + 2; }, 20000);
                std::fprintf(stderr, "preloads %d\n", *preloads - preloaded);
            };
            std::function<void()> reference = [=] {
                FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, QFile::encodeName(picture).constData(), JPEG_ACCURATE);
                benchmark::DoNotOptimize(bitmap);
                FreeImage_Unload(bitmap);
            };
            return std::make_pair(ours, reference);
        });
    }
}

// The window's kernel input as the recompute reads it, for the reference.
display_kernel_input current_input(MainWindow& window)
{
    return window.image_view().kernel_input();
}

// Fader moves on the 24 megapixel picture: the view recomputes and paints.
// With `busy`, a thumbnail fill and full-size preloads run meanwhile on
// loaders of their own; the reference is then the same move on an idle
// machine, else the scalar display kernel over the view on the calling thread.
void add_fader_case(const std::string& label, bool busy)
{
    for (const int threads : bl::bench::thread_counts) {
        bl::bench::add_paired(label, threads, 0, 15, [=] {
            MainWindow& window = *state->window;
            // The picture is alone in its folder: its one neighbour to preload is itself, and that
            // ends before the moves.
            int preloaded = 0;
            const QMetaObject::Connection counting = QObject::connect(
                window.image_view().loader(), &vel::background_image_loader_freeimage::signal_image_loaded, &window,
                [&preloaded](const auto&, const QString&) { ++preloaded; });
            window.do_load_image(state->photo_24, false);
            spin_until([&] { return window.image_view().image().width() == 6000 && preloaded > 0; });
            QObject::disconnect(counting);
            auto step = std::make_shared<int>(0);
            auto move = [&window, step, threads] {
                bl::bench::use_threads(threads);
                paint_counter painted(viewport_of(window));
                QElapsedTimer clock;
                clock.start();
                window.image_view().faders()[0]->setValue_float(float(100 + 50 * (++*step % 2)), true);
                painted.wait_for_next();
                if (qEnvironmentVariableIsSet("BL_BENCH_STEPS"))
                    std::printf("move took %.1f ms\n", clock.nsecsElapsed() / 1e6);
                return clock.nsecsElapsed() / 1e6;
            };
            auto background = std::make_shared<std::vector<std::unique_ptr<vel::background_image_loader_freeimage>>>();
            std::function<void()> ours = [=] {
                if (busy && background->empty()) {
                    // Thumbnails of the 24 megapixel copies, and the copies whole, over and over.
                    for (int i = 0; i < 2; ++i)
                        background->push_back(std::make_unique<vel::background_image_loader_freeimage>(0));
                    const QStringList names = QDir(state->files.filePath("busy")).entryList(QDir::Files);
                    auto* thumbnails = background->at(0).get();
                    auto* whole = background->at(1).get();
                    for (auto* loader : {thumbnails, whole}) {
                        const bool small = loader == thumbnails;
                        QObject::connect(loader, &vel::background_image_loader_freeimage::signal_image_loaded, loader,
                                         [loader, small](const auto&, const QString& path) {
                                             loader->queue_image_load(path, small ? 150 : 0, small ? 100 : 0);
                                         });
                        for (const QString& name : names)
                            loader->queue_image_load(state->files.filePath("busy/" + name), small ? 150 : 0,
                                                     small ? 100 : 0);
                    }
                }
                bl::bench::paired_measured_ms() = move();
            };
            std::function<void()> reference;
            if (busy) {
                reference = [=] { bl::bench::paired_measured_ms() = move(); };
            } else {
                // The view and the navigator, each with its own mapping as the move computes them (a
                // move leaves the navigator's), into images kept between calls as the window's are.
                auto kept = std::make_shared<std::array<vel::image_unified<vel::image_crossbreed>, 2>>();
                reference = [&window, kept] {
                    const vel::image_access_argb32 input = window.get_input_image();
                    const QSize input_size(input.width, input.height);
                    QGraphicsView* view = window.image_view().area()->view->view;
                    const struct
                    {
                        QGraphicsView* view;
                        QSize size;
                        double ratio;
                    } shown[] = {{view, window.image_view().area()->modified.size(), view->viewport()->devicePixelRatioF()},
                                 {window.image_view().zoom_navigator() ? window.image_view().zoom_navigator()->navigation : nullptr,
                                  window.image_view().area()->navigation_image.size(), 1}};
                    for (std::size_t i = 0; i < 2; ++i) {
                        if (!shown[i].view || shown[i].size.isEmpty())
                            continue;
                        vel::image_unified<vel::image_crossbreed>& out = (*kept)[i];
                        if (out.size() != shown[i].size)
                            out = vel::image_unified<vel::image_crossbreed>(shown[i].size.width(),
                                                                            shown[i].size.height(), false);
                        window.image_view().set_mapping_from_view(shown[i].view, input_size, shown[i].ratio);
                        calc_image_scalar(input, out, out.rect(), window.image_view().mapped_area(), false, true,
                                          true, current_input(window));
                        benchmark::DoNotOptimize(out.constBits());
                    }
                };
            }
            return std::make_pair(ours, reference);
        });
    }
}

// Create until the view shows the result, against the relay's answer to the
// request the click sent, replayed as it was.
void add_create_case(const std::string& label)
{
    bl::bench::add_paired(label, 8, 0, 7, [=] {
        MainWindow& window = *state->window;
        const QString folder = state->files.filePath("results");
        QDir().mkpath(folder);
        window.folder().use_project_folder(folder);
        window.set_account_credentials(QStringLiteral("demo-token"), QStringLiteral("demo-account"));
        if (window.generation().models().isEmpty()) {
            window.generation().relay().refresh_model_info();
            spin_until([&] { return !window.generation().models().isEmpty(); }, 10000);
        }
        window.set_ai_model(QStringLiteral("demo-image"), QStringLiteral("Demo Image"));
        vel::PromptVariant variant;
        variant.text = QStringLiteral("a lighthouse at dusk");
        window.header().prompt_box()->setVariants({variant});
        window.set_gen_size({3, 2}, QString()); // Create asks for a ratio first
        auto first = std::make_shared<double>(-1);
        auto relay_ms = std::make_shared<std::vector<double>>();
        auto ours_ms = std::make_shared<std::vector<double>>();
        std::function<void()> ours = [=, &window] {
            bl::bench::use_threads(8);
            const QString before = window.image_view().shown_file();
            // The first paint that starts with the result in the view and the job done shows it;
            // the loop returns once that paint is done.
            paint_counter painted(viewport_of(window), [&] {
                return window.image_view().shown_file() != before && !window.generation().locked();
            });
            painted.clock.start();
            QTest::mouseClick(window.header().create_button(), Qt::LeftButton);
            spin_until([&] { return painted.ready_paints > 0; }, 30000);
            const double ms = painted.ready_paint_done_ns / 1e6;
            bl::bench::paired_measured_ms() = ms;
            if (*first < 0)
                *first = ms;
            else
                ours_ms->push_back(ms);
            char note[128];
            std::snprintf(note, sizeof note, "beyond the relay: %.0f ms (medians; first Create %.0f ms)",
                          bl::bench::median(*ours_ms) - bl::bench::median(*relay_ms),
                          *first - bl::bench::median(*relay_ms));
            bl::bench::paired_note() = note;
        };
        std::function<void()> reference = [=] {
            const bl::test::recorded_request sent = state->relay->last_request();
            QNetworkAccessManager manager;
            // The target holds the whole path, the relay's prefix too: only the server's address is added.
            QNetworkRequest request(QUrl(state->relay->base_url()).resolved(QUrl(QString::fromLatin1(sent.target))));
            for (const auto& [name, value] : sent.headers)
                if (name.toLower() != "host" && name.toLower() != "content-length")
                    request.setRawHeader(name, value);
            QElapsedTimer clock;
            clock.start();
            QNetworkReply* reply = manager.post(request, sent.body);
            spin_until([&] { return reply->isFinished(); }, 30000);
            // A refused replay would time an error page, not the relay's work.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200) {
                std::fprintf(stderr, "the replayed request %s got status %d\n", sent.target.constData(), status);
                std::_Exit(1);
            }
            benchmark::DoNotOptimize(reply->readAll().size());
            reply->deleteLater();
            relay_ms->push_back(clock.nsecsElapsed() / 1e6);
            bl::bench::paired_measured_ms() = relay_ms->back();
        };
        return std::make_pair(ours, reference);
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bl::test::prepare_environment();
    // The steps need the timers' category, which the environment turns off.
    if (qEnvironmentVariableIsSet("BL_BENCH_STEPS"))
        QLoggingCategory::setFilterRules(QStringLiteral("vel.timer.debug=true"));
    // The window opens a file named on the command line: it sees none of the benchmark's flags.
    int app_argc = 1;
    QApplication app(app_argc, argv);
    vel::exiftool::install_metadata_bridge();
    vel::exiftool_worker_init(); // as the program starts it

    // A question of the window would hold a case for good: say which and end.
    vel::message_box::scripted_answer = [](QDialog* dialog) {
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        std::fprintf(stderr, "the window asked \"%s\": %s\n", qPrintable(dialog->windowTitle()),
                     box ? qPrintable(box->text()) : "");
        std::_Exit(1);
    };

    shared_state shared;
    state = &shared;
    for (const char* folder : {"alone_24", "alone_48"})
        QDir().mkpath(shared.files.filePath(folder));
    shared.photo_24 = write_photo(shared.files.filePath("alone_24/photo_24mp.jpg"), 6000, 4000);
    shared.photo_48 = write_photo(shared.files.filePath("alone_48/photo_48mp.jpg"), 8000, 6000);
    // A phone's portrait: stored on its side, turned upright by its orientation tag.
    QDir().mkpath(shared.files.filePath("alone_24_turned"));
    shared.photo_24_turned = shared.files.filePath("alone_24_turned/photo_24mp_turned.jpg");
    if (!QFile::copy(shared.photo_24, shared.photo_24_turned)
        || !vel::exiftool::write_tags(shared.photo_24_turned, {{QStringLiteral("Orientation"), QStringLiteral("Rotate 90 CW")}}))
        shared.photo_24_turned.clear();
    QDir().mkpath(shared.files.filePath("busy"));
    const QStringList busy = cold_names(shared.photo_24, shared.files.filePath("busy"));
    if (shared.photo_24.isEmpty() || shared.photo_48.isEmpty() || shared.photo_24_turned.isEmpty() || busy.isEmpty()) {
        std::puts("could not write the test pictures");
        return 1;
    }
    shared.relay = std::make_unique<relay_thread>();
    shared.relay->set_credentials(QStringLiteral("demo-token"), QStringLiteral("demo-account"));
    shared.window = make_window(shared.relay->base_url());

    add_open_case("open_24mp_jpeg_into_view/vs_bare_decode", shared.photo_24);
    add_open_case("open_48mp_jpeg_into_view/vs_bare_decode", shared.photo_48);
    add_open_case("open_24mp_jpeg_turned_into_view/vs_bare_decode", shared.photo_24_turned);
    add_fader_case("fader_recompute_24mp/vs_kernel_on_one_thread", false);
    add_fader_case("fader_recompute_24mp_while_loading/vs_idle", true);
    add_create_case("create_until_result_shown/vs_relay_answer");
    const int result = bl::bench::run_paired_all(argc, argv);
    shared.window.reset();
    shared.relay.reset();
    vel::exiftool::shutdown(false);
    return result;
}
