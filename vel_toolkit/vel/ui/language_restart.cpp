/*
 * Offers to quit when the interface language no longer equals the one the caller remembered before
 * the change. Resolved codes are compared, so storing "de" on a German system that had no setting
 * counts as unchanged.
 */
#include "vel/ui/language.h"
#include "vel/ui/message_box.h"

#include <QCoreApplication>
#include <QObject>

namespace vel {

bool ask_for_application_restart_if_language_changed(QWidget* parent, const QString& previous)
{
    if (get_language_suffix(language_setting) == previous)
        return false;
    const QMessageBox::StandardButton answer = message_box::question(
        parent, QObject::tr("Application language changed"),
        QObject::tr("The application language has been changed.\nThe application needs to be restarted to use "
                    "the new language."),
        QObject::tr("Quit now"), QObject::tr("Continue working"), QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    // Returns at once; the caller still runs on.
    QCoreApplication::quit();
    return true;
}

} // namespace vel
