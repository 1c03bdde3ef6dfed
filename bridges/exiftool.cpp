/*
 * Owns the single worker thread behind the ExifTool tasks. start_task creates the worker on first
 * need, hands it the task and returns a response for the caller to wait on; shutdown ends worker
 * and thread, and a later task starts new ones. The worker and thread pointers are shared by all
 * callers and are used under the bridge mutex. The toolkit reaches the tag operations through the
 * hook installed at the end.
 */
#include "exiftool.h"

#include "exiftool_log.h"
#include "exiftool_worker.h"

#include "vel/image/metadata_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QThread>

#include <atomic>

namespace vel {

namespace {
struct bridge_state
{
    QMutex mutex;
    exiftool_worker* worker = nullptr;
    QThread* thread = nullptr;
};

bridge_state& bridge()
{
    // On the heap it isn't destroyed with the static objects, so a late call still finds a valid
    // mutex.
    static bridge_state* state = new bridge_state; // lives until the process ends
    return *state;
}

std::atomic<qint32> next_task_id{0};

// Caller holds the bridge mutex.
void init_locked()
{
    bridge_state& b = bridge();
    if (b.worker)
        return;
    b.thread = new QThread;
    b.thread->setObjectName(QStringLiteral("Exiftol IO Worker"));
    // Read once per worker: a changed path takes effect with the next worker, after a shutdown.
    const QString program = QSettings().value(exiftool::program_setting_key(), exiftool::default_program()).toString();
    b.worker = new exiftool_worker(program, QCoreApplication::applicationName());
    b.worker->moveToThread(b.thread);
    // Started after the worker is built, so the thread's start orders its construction before
    // the thread's first read of it (a queued call alone carries no order a race checker sees).
    b.thread->start(QThread::InheritPriority);

    // The blocking call returns once start has run on the worker thread. A failed start is only
    // logged; the worker stays set, so later calls don't come here again.
    bool started = false;
    if (!QMetaObject::invokeMethod(b.worker, "start", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, started)))
        qCWarning(lc_exiftool, "Failed to call start method on exiftool worker");
    qCInfo(lc_exiftool, "%s: Worker started: %s (thread=%p).", __func__, started ? "Ok" : "Failed",
           static_cast<void*>(b.thread));

    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The direct connection runs the shutdown inside the signal itself, with no need for an
        // event loop that is already ending. The connection goes away with the thread object.
        QObject::connect(app, &QCoreApplication::aboutToQuit, b.thread, [] { exiftool::shutdown(false); },
                         Qt::DirectConnection);
    }
}
} // namespace

void exiftool_worker_init()
{
    QMutexLocker lock(&bridge().mutex);
    init_locked();
}

QString exiftool::program_setting_key()
{
    return QStringLiteral("exiftool_path");
}

QString exiftool::default_program()
{
    return QStringLiteral("/usr/bin/exiftool");
}

exif_response* exiftool::start_task(const QString& path, const QString& operation, const QByteArray& data)
{
    auto* response = new exif_response(next_task_id.fetch_add(1));
    bridge_state& b = bridge();
    QMutexLocker lock(&b.mutex);
    // A blocking call from the worker thread to itself would never return. The caller still gets a
    // response, already aborted, and not null.
    if (b.thread && QThread::currentThread() == b.thread) {
        qCCritical(lc_exiftool, "%s: %s task for '%s' submitted from the worker thread.", __func__,
                   qUtf8Printable(operation), qUtf8Printable(path));
        response->shared_state()->abort();
        return response;
    }
    init_locked();
    exiftool_worker* worker = b.worker;
    // The slot below runs on the worker thread, possibly after the response is gone, so it
    // captures the id and not the response. It is connected before the task is handed over, so no
    // timeout is missed.
    const qint32 id = response->task_id();
    // A caller that stops waiting frees the queue behind its task.
    QObject::connect(response, &exif_response::error, worker, [worker, id](exif_error error) {
        if (error == exif_timeout)
            worker->abandon_task(id);
    });
    // Capturing by reference works because this call waits until the lambda has run. The mutex
    // stays held meanwhile, so shutdown can't remove the worker.
    const bool invoked = QMetaObject::invokeMethod(
        worker, [&] { worker->add_task(response, operation, data); }, Qt::BlockingQueuedConnection);
    if (!invoked)
        qCWarning(lc_exiftool, "%s: Failed to invoke add_task method in exiftool worker.", __func__);
    return response;
}

void exiftool::shutdown(bool later)
{
    bridge_state& b = bridge();
    QMutexLocker lock(&b.mutex);
    // Makes a second call harmless, such as one after aboutToQuit has already stopped the worker.
    if (!b.thread)
        return;
    if (QThread::currentThread() == b.thread) {
        qCCritical(lc_exiftool, "%s: Called from the worker thread; not stopping.", __func__);
        return;
    }
    bool stopped = false;
    if (!QMetaObject::invokeMethod(b.worker, "shutdown", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, stopped)))
        qCWarning(lc_exiftool, "Failed to call shutdown method on exiftool worker");
    qCInfo(lc_exiftool, "%s: Worker shutdown: %s", __func__, stopped ? "Ok" : "Failed");

    // The worker and its process belong to the worker thread: they are
    // deleted there, as the thread ends.
    b.worker->deleteLater();
    b.worker = nullptr;
    b.thread->quit();
    // After 10 seconds the thread object is left undeleted, since destroying a running QThread
    // ends the program. The pointer is cleared either way, so the next task starts a new thread.
    if (!b.thread->wait(10000)) {
        qCWarning(lc_exiftool, "%s: The exiftool worker thread did not end.", __func__);
    } else if (later) {
        b.thread->deleteLater();
    } else {
        delete b.thread;
    }
    b.thread = nullptr;
}

// Installing starts no worker; the first task does that.
void exiftool::install_metadata_bridge()
{
    metadata_bridge hook;
    hook.read_tags = [](const QString& path, bool group_prefixes, bool log_tags) {
        return exiftool::read_tags(path, group_prefixes, log_tags);
    };
    hook.read_named_tags = [](const QString& path, const QStringList& names) {
        return exiftool::read_named_tags(path, names);
    };
    hook.read_named_tags_of_files = [](const QStringList& paths, const QStringList& names) {
        return exiftool::read_named_tags_of_files(paths, names);
    };
    hook.write_tags = [](const QString& path, const exif_tag_map& tags) { return exiftool::write_tags(path, tags); };
    hook.remove_nonwriteable_tags = [](const exif_tag_map& tags, bool keep_file_names) {
        return exiftool::remove_nonwriteable_tags(tags, keep_file_names);
    };
    set_metadata_bridge(std::move(hook));
}

} // namespace vel
