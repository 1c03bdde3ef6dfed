#pragma once

#include <QObject>

namespace platform {

// The system's power notifications as the power watcher sees them. The
// backend delivers messages on the GUI thread and takes the watcher's answers.
class power_backend : public QObject
{
    Q_OBJECT
public:
    enum class message {
        can_system_sleep,  // idle sleep question: answer with allow or cancel
        system_will_sleep, // sleep will happen: acknowledge with allow
        system_will_not_sleep,
        system_has_powered_on,
    };
    Q_ENUM(message)

    using QObject::QObject;

    // False when the system's power service could not be reached: then no
    // message ever arrives.
    virtual bool registered() const = 0;
    virtual void allow_power_change(quintptr notification) = 0;
    virtual void cancel_power_change(quintptr notification) = 0;
    // Whether idle sleep is to be held off, for services that do not ask.
    virtual void set_idle_sleep_blocked(bool blocked) = 0;

signals:
    void power_message(platform::power_backend::message type, quintptr notification);
};

} // namespace platform
