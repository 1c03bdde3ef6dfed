#pragma once

#include "signin_dialog.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace vel {
class system_power_event_watcher;
}

namespace myvel {

class signin_dialog;

// The base of the program's main window: asks for a new sign-in when the
// session finds a token invalid, pauses the background checks across system
// sleep, and ends the program when the running version is locked.
class main_window : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int resume_delay_ms = 60000;

    explicit main_window(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The account token for the AI services: engaged while the account client exists.
    std::optional<QString> get_myvel_token() const;

    vel::system_power_event_watcher* power_watcher() const { return power_events; }
    signin_dialog* open_signin_dialog() const { return reauth_dialog; }

public slots:
    virtual void login_token_invalid();
    virtual void system_about_to_suspend();
    virtual void system_resumed();
    virtual void update_available(const QString& available_version, const QUrl& update_url);
    virtual void version_locked(const QUrl& update_url);

private:
    vel::system_power_event_watcher* power_events;
    bool checks_running_at_suspend = false;
    QPointer<signin_dialog> reauth_dialog;
};

} // namespace myvel
