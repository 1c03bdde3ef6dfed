/*
 * Translates power messages from a platform backend into Qt signals and sends the answers back
 * through it. A query whether the system can sleep is refused or granted by the suspend_blocked
 * flag, while a sleep already on its way is announced first and acknowledged 100 ms later.
 * Changing the flag also tells the backend to hold off idle sleep or stop doing so.
 */
#include "system_power_event_watcher.h"

#include "platform/logind_power_backend.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lc_power_watcher, "power_watcher", QtDebugMsg)

namespace vel {

using platform::power_backend;

system_power_event_watcher::system_power_event_watcher(QObject* parent)
    : system_power_event_watcher(std::make_unique<platform::logind_power_backend>(), parent)
{
}

system_power_event_watcher::system_power_event_watcher(std::unique_ptr<power_backend> backend_in,
                                                       QObject* parent)
    : QObject(parent), backend(std::move(backend_in))
{
    // Without a registered backend nothing is connected, so on_power_message can use backend
    // without a null check.
    if (!backend || !backend->registered())
        return;
    qCDebug(lc_power_watcher) << "Registered for system  power notifications";
    connect(backend.get(), &power_backend::power_message, this,
            [this](power_backend::message type, quintptr notification) {
                // The type travels as an int because the header only forward-declares
                // power_backend and cannot name its nested enum.
                on_power_message(static_cast<int>(type), notification);
            });
}

system_power_event_watcher::~system_power_event_watcher()
{
    if (backend && backend->registered())
        qCDebug(lc_power_watcher) << "Removing registration for system power notifications";
}

void system_power_event_watcher::block_suspend()
{
    set_suspend_blocking(true);
}

void system_power_event_watcher::unblock_suspend()
{
    set_suspend_blocking(false);
}

void system_power_event_watcher::set_suspend_blocking(bool block)
{
    // Blocking is a flag and not a count: after two block calls a single unblock releases it, and
    // repeated calls emit no signal.
    if (block == suspend_blocked)
        return;
    suspend_blocked = block;
    if (backend)
        backend->set_idle_sleep_blocked(block);
    emit suspend_blocking_changed();
}

void system_power_event_watcher::on_power_message(int type, quintptr notification)
{
    switch (static_cast<power_backend::message>(type)) {
    case power_backend::message::can_system_sleep:
        if (suspend_blocked) {
            qCInfo(lc_power_watcher) << "Inhibiting system sleep";
            backend->cancel_power_change(notification);
        } else {
            backend->allow_power_change(notification);
        }
        break;
    case power_backend::message::system_will_sleep:
        qCInfo(lc_power_watcher, "System is about to sleep. Acklowledging event to proceed in %dms.",
               acknowledge_delay_ms);
        // Directly connected listeners finish their work before the delay even starts; queued ones
        // have only those 100 ms before sleep is allowed to proceed.
        emit suspending();
        // Bound to this watcher: if it goes away first, the answer is dropped.
        QTimer::singleShot(acknowledge_delay_ms, Qt::PreciseTimer, this,
                           [this, notification] { backend->allow_power_change(notification); });
        break;
    case power_backend::message::system_will_not_sleep:
        qCInfo(lc_power_watcher) << "System sleep was aborted";
        emit suspend_aborted();
        break;
    case power_backend::message::system_has_powered_on:
        qCInfo(lc_power_watcher, "System has resumed, signalling to application in %dms.",
               acknowledge_delay_ms);
        QTimer::singleShot(acknowledge_delay_ms, Qt::PreciseTimer, this, [this] { emit resumed(); });
        break;
    }
}

} // namespace vel
