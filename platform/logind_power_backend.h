#pragma once

#include "power_backend.h"

#include <QDBusUnixFileDescriptor>

namespace platform {

// Power notifications from systemd-logind. A delay inhibitor lock lets the
// application act before sleep; closing it is the acknowledgement. Holding
// off idle sleep takes an idle block inhibitor. Without a system bus the
// backend stays unregistered and silent.
class logind_power_backend : public power_backend
{
    Q_OBJECT
public:
    explicit logind_power_backend(QObject* parent = nullptr);

    bool registered() const override { return is_registered; }
    void allow_power_change(quintptr notification) override;
    void cancel_power_change(quintptr notification) override;
    void set_idle_sleep_blocked(bool blocked) override;

private slots:
    void prepare_for_sleep(bool starting);

private:
    QDBusUnixFileDescriptor inhibit(const QString& what, const QString& mode);

    bool is_registered = false;
    QDBusUnixFileDescriptor delay_lock;
    QDBusUnixFileDescriptor idle_lock;
};

} // namespace platform
