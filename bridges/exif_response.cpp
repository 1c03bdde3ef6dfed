/*
 * Carries the answer of one task from the worker thread to the thread that waits for it. Output,
 * abort and timeout compete to move the phase out of waiting by compare-exchange; the first wins
 * and the phase then stays. The worker side wakes a blocked await and also posts a slot, and the
 * response emits its signals once, from whichever of the two gets there first.
 */
#include "exif_response.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

namespace vel {

void exif_response_state::deliver(const QByteArray& output)
{
    {
        // Stored before the phase changes, so whoever sees ready also finds the data. After a
        // timeout the data is still stored, but the phase stays timed_out.
        QMutexLocker lock(&mutex);
        data = output;
    }
    int expected = waiting;
    if (current.compare_exchange_strong(expected, ready, std::memory_order_acq_rel))
        post_to_response("mark_ready");
}

void exif_response_state::abort()
{
    int expected = waiting;
    if (current.compare_exchange_strong(expected, aborted, std::memory_order_acq_rel))
        post_to_response("mark_aborted");
}

void exif_response_state::post_to_response(const char* slot)
{
    // The response's destructor takes this mutex before anything else, so it
    // stays alive while the call is posted; Qt drops the event if it dies later.
    QMutexLocker lock(&mutex);
    // Woken under the mutex that await holds from its check of the phase until it sleeps, so the
    // wake can't fall between the two.
    ended.wakeAll();
    if (response)
        QMetaObject::invokeMethod(response, slot, Qt::QueuedConnection);
}

exif_response::exif_response(qint32 task_id)
    : id(task_id)
    , state(std::make_shared<exif_response_state>())
{
    state->response = this;
}

exif_response::~exif_response()
{
    QMutexLocker lock(&state->mutex);
    state->response = nullptr;
}

bool exif_response::await(int ms)
{
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    {
        QMutexLocker lock(&state->mutex);
        // A wait can end without a change of phase, hence the loop; the deadline is a fixed point
        // in time, so waiting again doesn't extend it.
        while (state->current.load(std::memory_order_acquire) == exif_response_state::waiting)
            if (!state->ended.wait(&state->mutex, deadline))
                break;
    }
    // The posted announcement may still be on its way: announce here, once.
    switch (state->current.load(std::memory_order_acquire)) {
    case exif_response_state::waiting:
        // If the output arrives just before timeout's own exchange, timeout does nothing, await
        // returns true and the posted mark_ready announces the result.
        timeout();
        break;
    case exif_response_state::ready:
        mark_ready();
        break;
    case exif_response_state::aborted:
        mark_aborted();
        break;
    default:
        break;
    }
    stop_timer();
    return is_ready();
}

void exif_response::await_async(int ms)
{
    // A thread without an event dispatcher can't run timers; await's own
    // deadline ends its wait.
    if (timer || !QAbstractEventDispatcher::instance(QThread::currentThread()))
        return;
    // Once made, the timer stays set, so a later call neither restarts it nor changes its limit.
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &exif_response::timeout);
    timer->start(ms);
}

bool exif_response::is_ready() const
{
    return state->current.load(std::memory_order_acquire) == exif_response_state::ready;
}

exif_error exif_response::get_error() const
{
    switch (state->current.load(std::memory_order_acquire)) {
    case exif_response_state::timed_out:
        return exif_timeout;
    case exif_response_state::aborted:
        return exif_aborted;
    // Covers waiting as well as ready, so no error doesn't mean that the data is there.
    default:
        return exif_no_error;
    }
}

QByteArray exif_response::get_data() const
{
    QMutexLocker lock(&state->mutex);
    return state->data;
}

QString exif_response::error_string() const
{
    return error_string(get_error());
}

QString exif_response::error_string(exif_error error)
{
    switch (error) {
    case exif_timeout:
        return QStringLiteral("Timeout");
    case exif_aborted:
        return QStringLiteral("Aborted");
    default:
        return QStringLiteral("No error");
    }
}

void exif_response::timeout()
{
    int expected = exif_response_state::waiting;
    if (!state->current.compare_exchange_strong(expected, exif_response_state::timed_out,
                                                std::memory_order_acq_rel))
        return;
    stop_timer();
    announced = true;
    emit error(exif_timeout);
    emit finished();
}

void exif_response::mark_ready()
{
    stop_timer();
    if (announced || !is_ready())
        return;
    // Set before the signals, so a slot that calls back into this object can't cause a second
    // announcement.
    announced = true;
    emit ready(this);
    emit finished();
}

void exif_response::mark_aborted()
{
    stop_timer();
    if (announced || get_error() != exif_aborted)
        return;
    announced = true;
    emit error(exif_aborted);
    emit finished();
}

void exif_response::stop_timer()
{
    if (timer)
        timer->stop();
}

} // namespace vel
