/*
 * Turns keys, mouse, drags, resizing and closing into calls on the window's helper objects.
 * setup_shortcuts binds the keys, mostly to buttons that are clicked as if by hand. The event
 * filter is installed on the application by the constructor, so it must sort out the few widgets
 * it cares about and pass the rest on. Closing can be put off by a cloud wait or by running AI
 * work.
 */
#include "main_window.h"

#include "main_window_log.h"
#include "dam/nexo_file_bar.h"
#include "bridges/photoshop_waiting_overlay.h"
#include "textedit.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/message_box.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointingDevice>
#include <QShortcut>

#include <functional>

namespace {

// Goes through the button's own click, so its connected slots run and a disabled button stays
// inactive. A null button is ignored, which lets the shortcuts pass one that was never made.
void click(QAbstractButton* button)
{
    if (button)
        button->click();
}

// The window's own rendering of the pixel at a window point, as a debugging aid.
void print_colour_at(QWidget& window, QPoint at)
{
    QPixmap pixel(1, 1);
    pixel.fill(Qt::transparent);
    // The source region is a single pixel and lands at the target's origin: for the point (40,25)
    // the region is (40,25,1,1) and its colour ends up at (0,0) of the pixmap.
    window.render(&pixel, QPoint(), QRegion(at.x(), at.y(), 1, 1),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QColor c = pixel.toImage().pixelColor(0, 0);
    qCInfo(main_window_log).noquote() << QStringLiteral("color_at_mouse_position: (%1,%2,%3,%4)  ")
                                             .arg(c.red())
                                             .arg(c.green())
                                             .arg(c.blue())
                                             .arg(c.alpha());
}

} // namespace

// Registers the window's keys once, at the end of construction. The actions look up their buttons
// at the moment of the key press, so a button that is missing then makes the key do nothing.
void MainWindow::setup_shortcuts()
{
    // Every shortcut made here belongs to the window and works only while that window is active.
    // With repeat on, a held key fires again and again: holding A walks through the images, while
    // holding the left arrow steps once.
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
    add(Qt::CTRL | Qt::Key_0, [this] { click(view_->zoom_navigator() ? view_->zoom_navigator()->button_fit : nullptr); });
    add(Qt::ALT | Qt::Key_0, [this] { click(view_->zoom_navigator() ? view_->zoom_navigator()->button_one_to_one : nullptr); });
    add(Qt::CTRL | Qt::Key_Q, [this] { close(); });
    add(Qt::ALT | Qt::Key_F4, [this] { close(); });
    // Application-wide: a dialog in front has its own window, which a window shortcut never reaches.
    auto* close_active = new QShortcut(Qt::CTRL | Qt::Key_W, this);
    close_active->setContext(Qt::ApplicationShortcut);
    // close() sends a close event, so for the main window the checks in closeEvent still apply.
    connect(close_active, &QShortcut::activated, this, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->close();
    });
    add(Qt::Key_Z, [this] { zoom_one_to_one_at_cursor(); });
    // One press undoes one thing: if a drawing tool was left, full screen stays until the next
    // press.
    add(Qt::Key_Escape, [this] {
        if (!view_->leave_drawing_tool())
            setWindowState(windowState() & ~Qt::WindowFullScreen);
    });
    // Flipping just this bit keeps the others, so a maximized window is still maximized after full
    // screen ends.
    add(Qt::Key_F11, [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); });
    // Return and Enter are separate keys in Qt, the second being the one on the keypad, so both
    // are listed.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        add(key, [] {
            if (widget_thumbnail* tile = widget_thumbnail::widget_thumbnail_selected.data())
                tile->action_rename();
        });
    // Toggles do not repeat, since a held key would keep switching them on and off.
    add(Qt::Key_Q, [this] { click(view_->adjustments_toggle()); }, false);
    add(Qt::Key_W, [this] { click(sidebars_concern->hatching_button_widget()); }, false);
    add(Qt::ALT | Qt::Key_I, [this] { click(sidebars_concern->icc_button_widget()); }, false);
    add(Qt::CTRL | Qt::Key_P, [this] { print_colour_at(*this, last_mouse_position_); });
}


void MainWindow::copy_output_to_clipboard()
{
    const vel::image_unified<vel::image_crossbreed> output = generate_full_image(false, QRect(), false);
    QApplication::clipboard()->setImage(output);
}

// Clicks the 1:1 button and then brings the image point that was under the cursor to the middle of
// the view. If the view or the button is missing, nothing happens.
void MainWindow::zoom_one_to_one_at_cursor()
{
    if (!view_->area() || !view_->area()->view || !view_->area()->view->view)
        return;
    QGraphicsView* view = view_->area()->view->view;
    // The point has to be read before the click: once the scale changes, the same cursor position
    // maps to another place in the scene.
    const QPointF scene_point = view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos()));
    if (!view_->zoom_navigator() || !view_->zoom_navigator()->button_one_to_one)
        return;
    view_->zoom_navigator()->button_one_to_one->click();
    // Centering stops at the scroll limits, so a point near the image's edge may not reach the
    // middle.
    view->centerOn(scene_point);
}

// Handles two event types itself and leaves the others to the base class. A hover move is also
// turned into a mouse move; a file open request from the system loads the file.
bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::HoverMove) {
        // Hover keeps the last mouse position current where no mouse move reaches the window.
        const QPoint global = QCursor::pos();
        // A move has no button of its own, hence NoButton, while the buttons held down are passed
        // beside it. The event lives on the stack and is handled by a direct call, so
        // mouseMoveEvent must not keep a pointer to it.
        QMouseEvent move(QEvent::MouseMove, QPointF(mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         QApplication::mouseButtons(), QApplication::keyboardModifiers(),
                         QPointingDevice::primaryPointingDevice());
        mouseMoveEvent(&move);
        return myvel::main_window::event(event);
    }
    if (event->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent*>(event)->file();
        // A folder, or a file arriving before the view exists, is dropped, yet the event still
        // counts as handled.
        if (!QFileInfo(path).isDir() && view_->area())
            view_->area()->load_image(path);
        return true;
    }
    return myvel::main_window::event(event);
}

// Decides in order whether the window may close: a cloud wait postpones it, running AI work asks
// the user, and otherwise the base class goes on. Ignoring the event is what keeps the window
// open.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // A cloud asset wait has its caller suspended in this window: the wait
    // ends first, and the window closes once that caller has returned.
    if (dam().is_waiting_for_view()) {
        event->ignore();
        // Leaves a note for the dam object to close the window later, so the user does not have to
        // ask twice.
        dam().close_after_wait();
        return;
    }
    // A dismissed box answers neither: only an explicit Yes closes while work runs.
    if (generation_concern->locked()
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

// Runs for each event the application delivers, so it should stay cheap. It returns true, which
// stops delivery, only for a drag entering or moving over the view; other events go on to their
// target.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The widget type is checked first because the cast below does no check of its own.
    if (watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Both the local row and the asset bar's row get the same treatment. Their events end
        // here, so the resize and text drag steps below never see them.
        if (folder_concern->is_local_row(widget)
            || (dam().file_bar() && dam().file_bar()->is_thumbnail_host(widget))) {
            if (type == QEvent::MouseMove || type == QEvent::Leave || type == QEvent::HoverLeave
                || type == QEvent::HoverMove)
                sync_thumbnail_breadcrumb_hover(widget, QCursor::pos());
            return false;
        }
    }
    if (view_->area() && watched == view_->area()->view) {
        // Drag enter and drag move events derive from QDropEvent, which makes the cast valid. As
        // true is returned, the view's own handlers do not see them, and the drop action has to be
        // set here.
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            folder_concern->setFileDragHovering(true);
            folder_concern->applyIncomingFileDropAction(static_cast<QDropEvent*>(event));
            return true;
        }
        // Leaving and dropping both end the hover state, but the event still travels on to the
        // view, which has to receive the drop.
        if (type == QEvent::DragLeave || type == QEvent::Drop)
            folder_concern->setFileDragHovering(false);
    }
    // Only the reference sidebar's resize moves the fold buttons. The other resizes leave here and
    // never reach the text drag step.
    if (type == QEvent::Resize) {
        if (watched != sidebars_concern->reference_sidebar_widget())
            return myvel::main_window::eventFilter(watched, event);
        place_left_sidebar_fold_buttons();
    }
    view_->text_drag_event(type);
    return myvel::main_window::eventFilter(watched, event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    myvel::main_window::moveEvent(event);
}

// The base class goes first. Then whatever is placed by the window's size is laid out again: fold
// buttons, the host application overlay and the tour. The repaints come last so that they show the
// new places.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    myvel::main_window::resizeEvent(event);
    place_left_sidebar_fold_buttons();
    host_apps_concern->follow_window_size(size());
    tour_.update_widgets();
    update_image();
    update();
}
