/*
 * Reports images too large for memory, and makes deep copies that detect this case. On the GUI
 * thread the user gets a message box; on other threads a warning is logged and the caller goes on.
 */
#include "image_out_of_memory.h"
#include "vel/log/toolkit_log.h"

#include "vel/core/user_notice.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace vel {

namespace {

bool on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object this is false, so the failure is logged instead of shown.
    return app && QThread::currentThread() == app->thread();
}

void show_box(QSize size)
{
    user_notice::tell(
        user_notice::kind::critical, nullptr,
        QObject::tr("Out Of Memory while creating an image of %1 x %2 pixels")
            .arg(size.width())
            .arg(size.height()),
        QObject::tr("There seems to be not enough usable main memory (RAM) for an image of %1 x %2 "
                    "pixels.\nTry working with smaller images or try checking various settings to "
                    "see what could cause such big images.")
            .arg(size.width())
            .arg(size.height()));
}

} // namespace

void show_image_out_of_memory(QSize size)
{
    // A worker thread does not wait for the user.
    if (!on_gui_thread()) {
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
        // Assignment alone only shares the pixels.
        target = source;
        target.detach(); // a deep copy: this is where the memory may run out
    }
    // A failed detach leaves a null image, whose 0 x 0 rectangle differs from, say, 100 x 50. A
    // null source matches its null target and reports nothing.
    if (target.rect() != wanted)
        show_image_out_of_memory(source.size());
    return target;
}

} // namespace vel
