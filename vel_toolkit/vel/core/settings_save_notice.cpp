/*
 * Turns a failed save of settings or of a sign-in into a log line and at most one user notice per
 * kind. sync() detects a failed settings write itself and hands it to report_settings_failure(),
 * while sign-in failures are reported by the caller. Both reports end in tell_once(), which shares
 * one process-wide state with set_presenter() and reset().
 */
#include "settings_save_notice.h"

#include "write_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

namespace vel::settings_save_notice {

namespace {

Q_LOGGING_CATEGORY(lc_settings, "settings")

struct notice_state
{
    presenter show;
    bool settings_told = false;
    bool credentials_told = false;
};

notice_state& state()
{
    static notice_state s;
    return s;
}

QString text(const char* source)
{
    return QCoreApplication::translate("vel::settings_save_notice", source);
}

void tell_once(bool& told, const QString& title, const QString& message)
{
    if (told)
        return;
    // Set before the presenter runs, so a failure reported while the notice is still open shows no
    // second one. It is set without a presenter too: one installed later hears of this kind only
    // after reset().
    told = true;
    if (state().show)
        state().show(title, message);
}

} // namespace

void set_presenter(presenter show)
{
    state().show = std::move(show);
}

bool sync(QSettings& settings)
{
    settings.sync();
    // Only AccessError counts as a failed write; any other status, FormatError included, returns
    // true.
    if (settings.status() != QSettings::AccessError)
        return true;
    const QString file = QDir::toNativeSeparators(settings.fileName());
    report_settings_failure(file, write_failure_reason(QFileInfo(settings.fileName()).absolutePath()));
    return false;
}

void report_settings_failure(const QString& file, const QString& reason)
{
    qCWarning(lc_settings, "Settings could not be saved to %s: %s", qUtf8Printable(file), qUtf8Printable(reason));
    // The two-argument arg() fills both places in one pass, so a "%2" inside the file path is left
    // as it is.
    tell_once(state().settings_told, text("Settings Not Saved"),
              text("Your settings could not be saved to:\n\n%1\n\n%2\n\n"
                   "Changes made now may be lost when the program ends.")
                  .arg(file, reason));
}

void report_credential_failure(const QString& reason)
{
    qCWarning(lc_settings, "A sign-in could not be stored in the credential store: %s", qUtf8Printable(reason));
    tell_once(state().credentials_told, text("Sign-In Not Saved"),
              text("Your sign-in could not be stored in the system's keyring:\n\n%1\n\n"
                   "You will be asked to sign in again at the next start.")
                  .arg(reason));
}

void reset()
{
    state().settings_told = false;
    state().credentials_told = false;
}

} // namespace vel::settings_save_notice
