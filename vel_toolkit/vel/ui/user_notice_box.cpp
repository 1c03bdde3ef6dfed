/*
 * Registers a presenter that maps each notice level to a message box and returns the user's
 * answer. Only a question answered with Yes gives true; the other levels give false once their box
 * closes.
 */
#include "user_notice_box.h"

#include "message_box.h"

#include "vel/core/user_notice.h"

#include <QApplication>
#include <QThread>

namespace vel {

void install_user_notice_box()
{
    user_notice::set_presenter([](const user_notice::notice& n) -> std::optional<bool> {
        // A box needs the widgets' application and its thread.
        const QCoreApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // An empty result, unlike false, tells that no box was shown.
        if (!app || QThread::currentThread() != app->thread())
            return std::nullopt;
        switch (n.level) {
        case user_notice::kind::information:
            message_box::information(n.parent, n.title, n.text);
            return false;
        case user_notice::kind::warning:
            message_box::warning(n.parent, n.title, n.text);
            return false;
        case user_notice::kind::critical:
            message_box::critical(n.parent, n.title, n.text, QMessageBox::Ok, QMessageBox::Ok);
            return false;
        case user_notice::kind::question:
            // Comparing with Yes makes No and a dismissed box count alike as refusal.
            return message_box::question(n.parent, n.title, n.text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        }
        return false;
    });
}

} // namespace vel
