/*
 * Reacts to session and power events on behalf of the program's main window. An invalid token
 * stops the background checks and opens one sign-in dialog, whose result either restarts the
 * checks or quits the program. Suspend and resume pause and restart the same checks through the
 * session, which is looked up anew each time because it may not exist.
 */
#include "myvel_main_window.h"

#include "myvel_api.h"
#include "myvel_log.h"
#include "myvel_session.h"
#include "signin_dialog.h"

#include "vel/system/open_web_url.h"
#include "vel/system/system_power_event_watcher.h"
#include "vel/ui/message_box.h"

#include <QCoreApplication>
#include <QTimer>

namespace myvel {

main_window::main_window(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), power_events(new vel::system_power_event_watcher(this))
{
    connect(power_events, &vel::system_power_event_watcher::suspending, this, &main_window::system_about_to_suspend);
    connect(power_events, &vel::system_power_event_watcher::resumed, this, &main_window::system_resumed);
}

std::optional<QString> main_window::get_myvel_token() const
{
    const auto api = myvel_api::instance();
    if (!api)
        return std::nullopt;
    // An engaged value may still be empty: logging out sets an empty token on the client.
    return api->auth_token();
}

void main_window::login_token_invalid()
{
    const auto session = myvel_session::instance();
    if (session)
        session->pause_background_checks();
    // A second notice while the dialog is open asks nothing new.
    if (reauth_dialog)
        return;
    // Blocks the main window but not the dialog, which is a window of its own and so isn't
    // disabled with its parent.
    setEnabled(false);
    auto* dialog = new signin_dialog(this);
    // This guarded pointer turns null once the dialog is deleted, so a later notice can open a new
    // one.
    reauth_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        setEnabled(true);
        dialog->deleteLater();
        if (result != QDialog::Accepted) {
            QCoreApplication::quit();
            return;
        }
        if (const auto owner = myvel_session::instance())
            owner->run_background_check(resume_delay_ms);
    });
    dialog->login();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void main_window::system_about_to_suspend()
{
    const auto session = myvel_session::instance();
    // Remembers whether the periodic timer was running, so that waking up doesn't restart checks
    // that were already paused, for example by an open sign-in dialog.
    checks_running_at_suspend = session && session->periodic_timer().isActive();
    if (!checks_running_at_suspend)
        return;
    qCInfo(window_log) << "System about to suspend. Pausing background checks";
    session->pause_background_checks();
}

void main_window::system_resumed()
{
    if (!checks_running_at_suspend)
        return;
    qCInfo(window_log, "System resumed from suspend. Restarting background checks in %ds", resume_delay_ms / 1000);
    // The first check comes 60000 ms, one minute, after waking rather than at once.
    if (const auto session = myvel_session::instance())
        session->run_background_check(resume_delay_ms);
}

void main_window::update_available(const QString&, const QUrl&) {}

void main_window::version_locked(const QUrl& update_url)
{
    vel::message_box::warning(
        this, tr("Application version unavailable"),
        tr("You're currently using %1 version %2, which is not available anymore.\n\nClick Ok to open the update "
           "website in your browser where you can get the latest version.\n\n%1 will close now.")
            .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()),
        QMessageBox::Ok);
    vel::open_web_url(update_url);
    // Queued, so the quit runs from the event loop after this slot has returned.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace myvel
