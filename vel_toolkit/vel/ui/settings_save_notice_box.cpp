#include "settings_save_notice_box.h"

#include "message_box.h"

#include "vel/core/settings_save_notice.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace vel {

void install_settings_save_notice_box()
{
    settings_save_notice::set_presenter([](const QString& title, const QString& text) {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app)
            return;
        const auto show = [title, text] {
            message_box box(QMessageBox::Warning, title, text, QMessageBox::NoButton, QApplication::activeWindow());
            box.setTextFormat(Qt::PlainText);
            message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::Ok);
            message_box::runMessageBox(&box);
        };
        // Not inside the write that failed (a keychain wait, a settings save):
        // once the event loop is back. With no loop running (the quit, after
        // the window closed) there is no later, so at once.
        if (QThread::currentThread() == app->thread() && QThread::currentThread()->loopLevel() == 0)
            show();
        else
            QTimer::singleShot(0, app, show);
    });
}

} // namespace vel
