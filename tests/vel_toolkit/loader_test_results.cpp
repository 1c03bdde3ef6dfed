/*
 * Collects what the image loader emits, so that a test can wait for it and inspect it in its own
 * thread. Direct connections run in the emitting thread and note size, path and thread name there;
 * a queued call then appends the result in the recorder's thread. The list is thus written in one
 * thread and needs no lock, but wait_for() must run in that thread.
 */
#include "loader_test_results.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTest>
#include <QThread>

namespace bl::test {

namespace {

template<class Image>
loader_results::result describe(const Image& image, const QString& path, QSize original_size)
{
    loader_results::result r;
    r.path = path;
    r.size = QSize(image.width(), image.height());
    r.original_size = original_size;
    r.valid = image.width() > 0 && image.height() > 0;
    // Names the loader's thread only because the slots are connected directly; a queued slot would
    // see the recorder's thread.
    r.emitting_thread = QThread::currentThread()->objectName();
    return r;
}

} // namespace

loader_results::loader_results(vel::background_image_loader& loader)
{
    auto record = [this](const result& r) {
        QMetaObject::invokeMethod(
            this,
            [this, r] {
                list.append(r);
                emit arrived();
            },
            Qt::QueuedConnection);
    };
    connect(&loader, &vel::background_image_loader::signal_image_loaded_freeimage, this,
            [record](const vel::image_unified<vel::image_freeimage>& image, const QString& path, QSize original) {
                result r = describe(image, path, original);
                r.bytes_per_pixel = image.bytes_per_pixel();
                record(r);
            },
            Qt::DirectConnection);
    connect(&loader, &vel::background_image_loader::signal_image_loaded_crossbreed, this,
            [record](const vel::image_unified<vel::image_crossbreed>& image, const QString& path, QSize original) {
                result r = describe(image, path, original);
                r.bytes_per_pixel = image.depth() / 8;
                record(r);
            },
            Qt::DirectConnection);
}

bool loader_results::wait_for(int n, int ms)
{
    // qWait() runs the event loop, which delivers the queued appends. More than n results also
    // count as success.
    QDeadlineTimer deadline(ms);
    while (list.size() < n && !deadline.hasExpired())
        QTest::qWait(5);
    return list.size() >= n;
}

QStringList loader_results::paths() const
{
    QStringList out;
    for (const result& r : list)
        out << r.path;
    return out;
}

} // namespace bl::test
