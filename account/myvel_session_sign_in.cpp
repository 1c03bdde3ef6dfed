/*
 * Shows the sign-in dialog when start() finds a login missing. Acceptance runs start() again,
 * which tests both logins anew; any other result quits. Both are queued until the dialog's signal
 * has returned.
 */
#include "myvel_session.h"

#include "signin_dialog.h"

#include <QCoreApplication>
#include <QTimer>

namespace myvel {

void myvel_session::show_sign_in()
{
    auto* dialog = new signin_dialog(nullptr);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        dialog->deleteLater();
        if (result == QDialog::Accepted)
            QTimer::singleShot(0, this, &myvel_session::start);
        else
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    dialog->login();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

} // namespace myvel
