#include "image_out_of_memory.h"
#include "vel/log/toolkit_log.h"

#include "vel/ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QThread>

namespace vel {

namespace {

bool on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void show_box(QSize size)
{
    QMessageBox box(QMessageBox::Critical,
                    QObject::tr("Out Of Memory while creating an image of %1 x %2 pixels")
                        .arg(size.width())
                        .arg(size.height()),
                    QObject::tr("There seems to be not enough usable main memory (RAM) for an image of %1 x %2 "
                                "pixels.\nTry working with smaller images or try checking various settings to "
                                "see what could cause such big images.")
                        .arg(size.width())
                        .arg(size.height()),
                    QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    message_box::run_modal(&box);
}

} // namespace

void show_image_out_of_memory(QSize size)
{
    if (!on_gui_thread()) {
        qCWarning(image_log).noquote()
            << QStringLiteral("Out of memory while creating an image of %1 x %2 pixels")
                   .arg(size.width())
                   .arg(size.height());
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCWarning(image_log).noquote()
            << QStringLiteral("Out of memory while creating an image of %1 x %2 pixels")
                   .arg(size.width())
                   .arg(size.height());
        return;
    }
    show_box(size);
}

QImage& assign_image_checked(QImage& target, const QImage& source)
{
    const QRect wanted = source.rect();
    if (source.isNull())
        target = QImage();
    else {
        target = source;
        target.detach(); // a deep copy: this is where the memory may run out
    }
    if (target.rect() != wanted)
        show_image_out_of_memory(source.size());
    return target;
}

} // namespace vel
