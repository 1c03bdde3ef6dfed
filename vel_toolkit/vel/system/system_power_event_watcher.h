#pragma once

#include <QObject>

#include <memory>

namespace platform {
class power_backend;
}

namespace vel {

// Reports system sleep, a called-off sleep and wake-up as signals on the GUI
// thread, and can hold off idle sleep.
class system_power_event_watcher : public QObject
{
    Q_OBJECT
public:
    // Delay before acknowledging a sleep and before reporting a wake-up.
    static constexpr int acknowledge_delay_ms = 100;

    explicit system_power_event_watcher(QObject* parent = nullptr);
    // Takes over the given backend (tests inject their own).
    system_power_event_watcher(std::unique_ptr<platform::power_backend> backend, QObject* parent = nullptr);
    ~system_power_event_watcher() override;

    bool is_suspend_blocked() const { return suspend_blocked; }

signals:
    void suspend_aborted();
    void suspending();
    void resumed();
    void suspend_blocking_changed();

public slots:
    void block_suspend();
    void unblock_suspend();
    void set_suspend_blocking(bool block);

private:
    void on_power_message(int type, quintptr notification);

    std::unique_ptr<platform::power_backend> backend;
    bool suspend_blocked = false;
};

} // namespace vel
