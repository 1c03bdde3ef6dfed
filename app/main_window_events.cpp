#include "main_window.h"

#include "widget_thumbnail.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/message_box.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QShortcut>

#include <functional>

namespace {

void click(QAbstractButton* button)
{
    if (button)
        button->click();
}

} // namespace

void MainWindow::setup_shortcuts()
{
    const auto add = [this](const QKeySequence& key, std::function<void()> action, bool repeat = true) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(repeat);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    add(QKeySequence::Paste, [this] { load_mime(QApplication::clipboard()->mimeData(), Qt::NoModifier); });
    add(QKeySequence::Copy, [this] { copy_output_to_clipboard(); });
    add(Qt::Key_A, [this] { step_loaded_image(-1); });
    add(Qt::Key_Left, [this] { step_loaded_image(-1); }, false);
    add(Qt::Key_Right, [this] { step_loaded_image(1); }, false);
    add(Qt::Key_D, [this] { step_loaded_image(1); });
    add(Qt::CTRL | Qt::Key_0, [this] { click(navigator ? navigator->button_fit : nullptr); });
    add(Qt::ALT | Qt::Key_0, [this] { click(navigator ? navigator->button_one_to_one : nullptr); });
    add(Qt::CTRL | Qt::Key_Q, [this] { close(); });
    add(Qt::ALT | Qt::Key_F4, [this] { close(); });
    // Application-wide: a dialog in front has its own window, which a window shortcut never reaches.
    auto* close_active = new QShortcut(Qt::CTRL | Qt::Key_W, this);
    close_active->setContext(Qt::ApplicationShortcut);
    connect(close_active, &QShortcut::activated, this, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->close();
    });
    add(Qt::Key_Z, [this] { zoom_one_to_one_at_cursor(); });
    add(Qt::Key_Escape, [this] {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        if (image_area && image_area->view)
            image_area->view->update();
    });
    add(Qt::Key_F11, [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); });
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        add(key, [] {
            if (widget_thumbnail* tile = widget_thumbnail::widget_thumbnail_selected.data())
                tile->action_rename();
        });
    add(Qt::Key_Q, [this] { click(adjustments_button); }, false);
    add(Qt::Key_W, [this] { click(hatching_button); }, false);
    add(Qt::ALT | Qt::Key_I, [this] { click(icc_button); }, false);
}

void MainWindow::copy_output_to_clipboard()
{
    const vel::image_unified<vel::image_crossbreed> output = generate_full_image(false, QRect(), false);
    QApplication::clipboard()->setImage(output);
}

void MainWindow::zoom_one_to_one_at_cursor()
{
    if (!image_area || !image_area->view || !image_area->view->view)
        return;
    QGraphicsView* view = image_area->view->view;
    const QPointF scene_point = view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos()));
    if (!navigator || !navigator->button_one_to_one)
        return;
    navigator->button_one_to_one->click();
    view->centerOn(scene_point);
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent*>(event)->file();
        if (!QFileInfo(path).isDir() && image_area)
            image_area->load_image(path);
        return true;
    }
    return myvel::main_window::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A dismissed box answers neither: only an explicit Yes closes while work runs.
    if (ai_processing_locked
        && vel::message_box::question(
               this, tr("AI processing is running"),
               tr("AI processing is running. If you close the application, newest results may be lost."),
               QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    myvel::main_window::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (image_area && watched == image_area->view) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            setFileDragHovering(true);
            applyIncomingFileDropAction(static_cast<QDropEvent*>(event));
            return true;
        case QEvent::DragLeave:
        case QEvent::Drop:
            setFileDragHovering(false);
            break;
        default:
            break;
        }
    }
    return myvel::main_window::eventFilter(watched, event);
}
