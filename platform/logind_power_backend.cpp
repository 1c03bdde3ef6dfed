#include "logind_power_backend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace platform {

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
// The calls run on the GUI thread; a stuck logind must not freeze the window for the bus's 25 s.
constexpr int call_timeout_ms = 2000;
} // namespace

logind_power_backend::logind_power_backend(QObject* parent) : power_backend(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return;
    is_registered = bus.connect(service, path, manager, QStringLiteral("PrepareForSleep"), this,
                                SLOT(prepare_for_sleep(bool)));
    if (is_registered)
        delay_lock = inhibit(QStringLiteral("sleep"), QStringLiteral("delay"));
}

QDBusUnixFileDescriptor logind_power_backend::inhibit(const QString& what, const QString& mode)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << what << QStringLiteral("Nexo Brightloom") << QStringLiteral("Pausing background work")
         << mode;
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, call_timeout_ms);
    return reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
}

void logind_power_backend::prepare_for_sleep(bool starting)
{
    if (starting) {
        emit power_message(message::system_will_sleep, 0);
    } else {
        // The lock was released for this sleep; take it again for the next.
        delay_lock = inhibit(QStringLiteral("sleep"), QStringLiteral("delay"));
        emit power_message(message::system_has_powered_on, 0);
    }
}

void logind_power_backend::allow_power_change(quintptr)
{
    // Dropping the delay lock lets a pending sleep proceed.
    delay_lock = QDBusUnixFileDescriptor();
}

void logind_power_backend::cancel_power_change(quintptr)
{
    // logind never asks about idle sleep; the idle lock does the refusing.
}

void logind_power_backend::set_idle_sleep_blocked(bool blocked)
{
    if (!is_registered)
        return;
    idle_lock = blocked ? inhibit(QStringLiteral("idle"), QStringLiteral("block")) : QDBusUnixFileDescriptor();
}

} // namespace platform
