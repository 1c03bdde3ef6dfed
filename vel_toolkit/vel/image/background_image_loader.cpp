/*
 * Loads and scales pictures on a private thread and signals them back in request order. A queued
 * signal carries each request to that thread, where it joins a list; a step takes work from the
 * list, decodes, scales, optionally caches and emits, then posts the next step while requests
 * remain. The generation counter and the stopping flag are checked before and after the slow work,
 * so a request cancelled by then ends without a signal. The mutex guards the list and the cache
 * and is not held while decoding.
 */
#include "background_image_loader.h"

#include "image_thread_registry.h"
#include "image_threaded_process.h"
#include "metadata_bridge.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>

namespace vel {

namespace {

QDateTime modification_time(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// Clears the busy mark on every way out of a processing step.
struct busy_scope
{
    std::atomic<bool>& busy;
    explicit busy_scope(std::atomic<bool>& b) : busy(b) { busy = true; }
    ~busy_scope() { busy = false; }
};

} // namespace

// The base gets no parent because Qt refuses to move an object with a parent to another thread.
background_image_loader::background_image_loader(mode m, int cache_switch_, QObject*)
    : QObject(nullptr), mode_(m), cache_switch(cache_switch_)
{
    // Queued connections copy their arguments through the meta-type system, so receivers on other
    // threads need both image types registered.
    qRegisterMetaType<image_unified<image_crossbreed>>("vel::image_unified<vel::image_crossbreed>");
    qRegisterMetaType<image_unified<image_freeimage>>("vel::image_unified<vel::image_freeimage>");
    thread.setObjectName("Image Loading Thread");
    moveToThread(&thread);
    thread.start(QThread::InheritPriority);
    // The signal is emitted on the caller's thread; the queued connection makes the slot run on
    // the loading thread.
    connect(this, &background_image_loader::load_image_requested, this, &background_image_loader::slot_load_image,
            Qt::QueuedConnection);
    image_thread_registry::add_loader(this);
}

background_image_loader::~background_image_loader()
{
    // Waits without limit for a running load, because destroying a QThread that still runs aborts
    // the program.
    shutdown(-1);
    image_thread_registry::remove_loader(this);
}

void background_image_loader::queue_image_load(const QString& path, int max_width, int max_height)
{
    if (stopping)
        return;
    emit load_image_requested(path, max_width, max_height, generation.load());
}

void background_image_loader::queue_images_load(const std::vector<QString>& paths, int max_width, int max_height)
{
    for (const QString& path : paths)
        queue_image_load(path, max_width, max_height);
}

void background_image_loader::slot_load_image(const QString& path, int max_width, int max_height, qint64 stamp)
{
    if (stopping)
        return;
    QMutexLocker lock(&mutex);
    requests.append({path, max_width, max_height, stamp});
    // Only the request that finds the list empty posts a step. With others waiting, a step is
    // already on its way, and a running step posts the next one from finish_step().
    if (requests.size() == 1 && !busy)
        post_step();
}

void background_image_loader::post_step()
{
    // Both callers hold the mutex, so the step must be queued: run directly, it would lock the
    // mutex a second time and deadlock.
    QMetaObject::invokeMethod(
        this, [this] { mode_ == mode_freeimage ? process_freeimage() : process_crossbreed(); }, Qt::QueuedConnection);
}

bool background_image_loader::take_request(request& out)
{
    QMutexLocker lock(&mutex);
    if (requests.isEmpty())
        return false;
    out = requests.takeFirst();
    return true;
}

// A second step posted before a cancel emptied the list may find a step
// running (an image operation called from a load that handles this thread's
// events would let it in): it leaves the work to the running step, which
// posts the next one when it ends, so loads never nest and keep their order.
bool background_image_loader::may_start_step() const
{
    return !stopping && !busy;
}

// cancel_pending() raises the counter, so a request stamped before it no longer matches.
bool background_image_loader::dropped(const request& r) const
{
    return stopping || r.generation != generation.load();
}

// Posting a step instead of looping lets other events of this thread, such as new requests, in
// between.
void background_image_loader::finish_step()
{
    QMutexLocker lock(&mutex);
    if (!requests.isEmpty())
        post_step();
}

// The wider shape takes the full box width, the other the full height: 4000x3000 in an 800x800 box
// gives 800x600. Small pictures are enlarged, and a side that rounds down to 0 becomes 1. The
// callers here check that both box sides are above zero.
QSize background_image_loader::fitted_size(QSize image, int max_width, int max_height)
{
    const double r = double(image.width()) / double(image.height());
    const double b = double(max_width) / double(max_height);
    const QSize fitted = r > b ? QSize(max_width, int(max_width / r)) : QSize(int(r * max_height), max_height);
    return fitted.expandedTo(QSize(1, 1));
}

void background_image_loader::process_freeimage()
{
    std::vector<request> batch;
    if (!may_start_step() || !take_box_batch(batch))
        return;
    {
        busy_scope scope(busy);
        if (batch.size() == 1)
            load_one_freeimage(batch.front());
        else
            load_batch_freeimage(batch);
    }
    finish_step();
}

// The first request is taken whatever it is; others join only from the front of the list, which
// keeps the order. Boxed, boxed, unboxed, boxed makes a batch of two, then one, then one.
bool background_image_loader::take_box_batch(std::vector<request>& out)
{
    QMutexLocker lock(&mutex);
    if (requests.isEmpty())
        return false;
    out.push_back(requests.takeFirst());
    const auto boxed = [](const request& r) { return r.max_width > 0 && r.max_height > 0; };
    if (!boxed(out.front()))
        return true;
    while (!requests.isEmpty() && out.size() < max_batch && boxed(requests.first())
           && requests.first().generation == out.front().generation)
        out.push_back(requests.takeFirst());
    return true;
}

void background_image_loader::fit_into_box(image_unified<image_freeimage>& image, const box_load& loaded,
                                           const request& r)
{
    // A failed load is delivered as such: nothing to scale or keep.
    if (!image || r.max_width <= 0 || r.max_height <= 0)
        return;
    image.convert_to_32_bits();
    // The proportions come from the whole picture, not from the possibly shrunk decode.
    const QSize size = fitted_size(loaded.whole, r.max_width, r.max_height);
    image = image.scaled_fast_from_reduced(loaded, size.width(), size.height());
}

void background_image_loader::deliver_freeimage(const image_unified<image_freeimage>& image, const box_load& loaded,
                                                const request& r)
{
    if (dropped(r))
        return;
    // A failed load is not cached but is still signalled, so the receiver learns of it.
    if (cache_switch > 0 && image)
        store_buffered_image(image, r.path, modification_time(r.path));
    emit signal_image_loaded_freeimage(image, r.path, loaded.whole);
}

void background_image_loader::load_one_freeimage(const request& r)
{
    if (dropped(r))
        return;
    // Only shown: a JPEG may decode shrunk; the samples are still those of the whole picture.
    image_unified<image_freeimage> image;
    const box_load loaded = image.load_for_box(r.path, QSize(r.max_width, r.max_height));
    // A cancel during the decode spares the scaling.
    if (dropped(r))
        return;
    fit_into_box(image, loaded, r);
    deliver_freeimage(image, loaded, r);
}

// The tags of the whole batch come in one read; the files then decode side
// by side, one per thread of the pool's count, and are delivered in order as
// each is ready.
void background_image_loader::load_batch_freeimage(const std::vector<request>& batch)
{
    const int n = int(batch.size());
    QStringList paths;
    for (const request& r : batch)
        paths << r.path;
    const QList<exif_tag_map> tags =
        metadata_read_named_tags_of_files(paths, image_unified<image_freeimage>::box_load_tags());
    struct result
    {
        image_unified<image_freeimage> image;
        box_load loaded;
        bool done = false;
    };
    // Sized before the workers start and not resized after, so each can fill its own slot without
    // a lock.
    std::vector<result> results(std::size_t(n), result{});
    const auto load = [&](int i) {
        const request& r = batch[std::size_t(i)];
        if (dropped(r))
            return;
        result& out = results[std::size_t(i)];
        // value() gives an empty map should the list hold fewer entries than files.
        out.loaded = out.image.load_for_box_with_tags(r.path, QSize(r.max_width, r.max_height), tags.value(i));
        fit_into_box(out.image, out.loaded, r);
    };
    const int workers = std::min(detail::band_count(0), n);
    if (workers <= 1) {
        for (int i = 0; i < n; ++i) {
            load(i);
            deliver_freeimage(results[std::size_t(i)].image, results[std::size_t(i)].loaded, batch[std::size_t(i)]);
            results[std::size_t(i)] = result{};
        }
        return;
    }
    std::mutex lock;
    std::condition_variable ready;
    // Each increment hands out an index once, so no two workers load the same file.
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < n; i = next++) {
            // An escaping exception would leave done unset, and the delivery loop below would wait
            // for it forever.
            try {
                load(i);
            } catch (...) {
                results[std::size_t(i)].image = image_unified<image_freeimage>(); // delivered as a failed load
            }
            // Setting done under the lock keeps the waiter from missing the wake-up between its
            // test and its sleep.
            std::lock_guard<std::mutex> guard(lock);
            results[std::size_t(i)].done = true;
            ready.notify_all();
        }
    };
    std::vector<std::future<void>> running;
    // Real threads are needed: a deferred task would start only at get(), after a wait that could
    // not end.
    for (int w = 0; w < workers; ++w)
        running.push_back(std::async(std::launch::async, work));
    for (int i = 0; i < n; ++i) {
        {
            std::unique_lock<std::mutex> guard(lock);
            ready.wait(guard, [&] { return results[std::size_t(i)].done; });
        }
        // The batch's lock is released by now, so delivering does not hold up the workers.
        deliver_freeimage(results[std::size_t(i)].image, results[std::size_t(i)].loaded, batch[std::size_t(i)]);
        results[std::size_t(i)].image = image_unified<image_freeimage>();
    }
    // The workers use this function's locals by reference and must end before it returns.
    for (std::future<void>& f : running)
        f.get();
}

void background_image_loader::process_crossbreed()
{
    request r;
    if (!may_start_step() || !take_request(r))
        return;
    {
        busy_scope scope(busy);
        // A dropped request still reaches finish_step(), which keeps the rest of the list moving.
        if (!dropped(r)) {
            image_unified<image_crossbreed> image(r.path, false, false, true);
            // Taken before scaling, as the signal reports the original size.
            const QSize loaded = image.size();
            if (!image.isNull()) {
                if (r.max_width > 0 && r.max_height > 0) {
                    const QSize size = fitted_size(loaded, r.max_width, r.max_height);
                    image = image.scaled_fast(size.width(), size.height());
                }
                if (cache_switch > 0)
                    store_buffered_image(image, r.path, modification_time(r.path));
            }
            if (!dropped(r))
                emit signal_image_loaded_crossbreed(image, r.path, loaded);
        }
    }
    finish_step();
}

void background_image_loader::cancel_pending()
{
    // The counter catches requests already taken or still in the thread's event queue, which
    // clearing the list cannot reach.
    ++generation;
    QMutexLocker lock(&mutex);
    requests.clear();
}

bool background_image_loader::shutdown(int ms)
{
    stopping = true;
    {
        QMutexLocker lock(&mutex);
        requests.clear();
    }
    disconnect(this, &background_image_loader::load_image_requested, this, &background_image_loader::slot_load_image);
    thread.requestInterruption();
    // The event loop ends only after the current step returns, so the wait below can last as long
    // as a decode.
    thread.quit();
    // A thread cannot wait for itself; called from the loading thread, this only asks for the
    // stop.
    if (QThread::currentThread() == &thread)
        return false;
    if (ms < 0)
        return thread.wait();
    if (ms > 0)
        return thread.wait(QDeadlineTimer(ms));
    return !thread.isRunning();
}

void background_image_loader::store_buffered_image(cached_image image, const QString& path, const QDateTime& time)
{
    if (path.isEmpty())
        return;
    QMutexLocker lock(&mutex);
    // Trimming to 10 comes before the insertion, so the cache holds at most 11 entries. The oldest
    // stored goes first, and storing a path again moves it to the end.
    while (cache.size() > 10)
        cache.erase(cache.begin());
    cache.erase(std::remove_if(cache.begin(), cache.end(), [&](const cache_entry& e) { return e.path == path; }),
                cache.end());
    cache.push_back({std::move(image), path, time});
}

image_unified<image_freeimage> background_image_loader::load_buffered_freeimage(const QString& path, QDateTime& time)
{
    if (path.isEmpty())
        return {};
    const QDateTime current = modification_time(path);
    QMutexLocker lock(&mutex);
    for (const cache_entry& entry : cache) {
        if (entry.path != path)
            continue;
        const auto* image = std::get_if<image_unified<image_freeimage>>(&entry.image);
        // An entry of the other image kind, or one whose file time has changed since, counts as a
        // miss and leaves time untouched.
        if (!image || entry.time != current)
            return {};
        time = current;
        return *image;
    }
    return {};
}

int background_image_loader::cached_count() const
{
    QMutexLocker lock(&mutex);
    return int(cache.size());
}

} // namespace vel
