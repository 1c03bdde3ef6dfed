/*
 * Reports an image that could not be allocated, through an installed hook, a message box or
 * standard error, depending on the thread and the kind of application. The checked assignment
 * makes a deep copy and triggers that report when the result has the wrong size.
 */
#include "image_out_of_memory.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>

#include <iostream>

namespace vel {

namespace {

QMutex& presenter_mutex()
{
    static QMutex mutex;
    return mutex;
}

image_out_of_memory_presenter& presenter()
{
    static image_out_of_memory_presenter instance;
    return instance;
}

bool on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no GUI thread, and the report goes to standard error.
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
    box.exec();
}

} // namespace

void show_image_out_of_memory(QSize size)
{
    if (!on_gui_thread()) {
        std::cerr << "Out of memory while creating an image of " << size.width() << " x " << size.height()
                  << " pixels" << std::endl;
        return;
    }
    image_out_of_memory_presenter hook;
    {
        QMutexLocker lock(&presenter_mutex());
        // Copied under the lock but called after it, so the hook may install another one without a
        // deadlock.
        hook = presenter();
    }
    if (hook) {
        hook(size);
        return;
    }
    // Message boxes are widgets and need a QApplication; a plain QCoreApplication cannot show
    // them.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::cerr << "Out of memory while creating an image of " << size.width() << " x " << size.height()
                  << " pixels" << std::endl;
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
    // A failed copy leaves target null, with a 0 x 0 rectangle. A null source wants just that and
    // is not reported. The caller gets target back either way and must be ready for a null image.
    if (target.rect() != wanted)
        show_image_out_of_memory(source.size());
    return target;
}

// An empty hook brings the message box back.
void set_image_out_of_memory_presenter(image_out_of_memory_presenter hook)
{
    QMutexLocker lock(&presenter_mutex());
    presenter() = std::move(hook);
}

} // namespace vel
