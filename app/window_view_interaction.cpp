/*
 * Routes the mouse, wheel and paint callbacks of the picture view to the tool in use: strokes for
 * brush and eraser, text placing, the selection rectangle, or panning. The view's mouse_trail
 * supplies the recent positions, which become scene points before they are drawn with or stored.
 * Input handlers change state and ask for a repaint, while the overlay handler draws from that
 * state in viewport coordinates on top of the picture. Rendering is separate: a changed transform,
 * a changed visible area or view_redraw_forced leads to update_image. install_view_handlers has to
 * run before any of this takes effect.
 */
#include "window_view.h"

#include "main_window.h"

#include "textedit.h"

#include "vel/core/timer.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/message_box.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/palette.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {
bool is_checked(const QAbstractButton* button)
{
    // A null button counts as unchecked, so callers can ask about tools whose buttons do not exist
    // yet.
    return button && button->isChecked();
}

// A view position as a scene point; the view's "no position" (0, 0) stays (0, 0).
QPointF scene_point(const QGraphicsView* view, QPoint position)
{
    // The coordinates are integers, so the tolerance amounts to a test for exactly zero.
    if (std::abs(position.x()) < 1e-12 && std::abs(position.y()) < 1e-12)
        return QPointF(0, 0);
    return view->mapToScene(position);
}

// Changes the cursor only when it has the expected shape, so a shape set for another purpose
// survives a press or release.
void swap_cursor(QWidget* widget, Qt::CursorShape from, Qt::CursorShape to)
{
    if (widget->cursor().shape() == from)
        widget->setCursor(to);
}
} // namespace

// To be called once: a second call would connect the signals again and run their slots twice. The
// connections end with either object, but the assigned callbacks merely capture this, so the
// window_view must outlive every call the view makes to them.
void window_view::install_view_handlers()
{
    vel::view_widget* widget = image_area->view;
    vel::graphics_view* view = widget->view;
    view->on_pan = [this](int dx, int dy) { pan_view(dx, dy); };
    // fit_on_load decides in apply_zoom_on_load whether the next picture stays fitted or takes
    // over the current relative zoom. A zoom change turns it on and a wheel turn turns it off.
    widget->on_zoom_changed = [this](float) { fit_on_load = true; };
    view->on_wheel = [this](float) {
        fit_on_load = false;
        // Focus returns to the text on the next event loop turn, once the wheel event has been
        // dealt with.
        if (is_checked(text_tool_button))
            QTimer::singleShot(0, this, [this] { text_edit->setFocus(Qt::OtherFocusReason); });
    };
    view->on_paint_before = [this](QPainter&) { view_pre_paint(); };
    view->on_mouse_press = [this](QMouseEvent* event) { view_press(event); };
    view->on_mouse_release = [this](QMouseEvent* event) { view_release(event); };
    view->on_click = [this](QMouseEvent* event) { view_click(event); };
    view->on_mouse_move = [this](QMouseEvent* event, bool& pass_on) { view_move(event, pass_on); };
    view->on_paint_after = [this](QPainter& painter) { view_overlay_paint(painter); };
    connect(image_area, &vel::widget_image_area::signal_image_load, this, &window_view::on_image_area_loaded);
    connect(image_area, &vel::widget_image_area::signal_image_save, this, &window_view::save_image);

    connect(text_edit, &QTextEdit::textChanged, this, [this] {
        correct_text_position();
        image_area->update();
        image_area->view->view->viewport()->update();
    });
    connect(text_move_button, &QPushButton::pressed, this, &window_view::start_text_drag);
    text_move_button->on_mouse_move = [this](QMouseEvent*) { follow_text_drag(); };
    connect(text_confirm_button, &QPushButton::clicked, this, &window_view::confirm_text);
    connect(text_cancel_button, &QPushButton::clicked, this, &window_view::cancel_text);
}

// Centres the view on the scene point that lies delta viewport pixels from the middle. In an 800
// by 600 view without scroll bars, a delta of (10, 0) targets (410, 300), so the picture moves 10
// pixels to the left.
void window_view::centre_view_on_offset(QPoint delta)
{
    QGraphicsView* view = image_area->view->view;
    const QPoint mid(view->rect().width() / 2, view->rect().height() / 2);
    QPoint target = mid + delta;
    if (view->verticalScrollBar()->isVisible())
        target.rx() -= 5;
    if (view->horizontalScrollBar()->isVisible())
        target.ry() -= 5;
    view->centerOn(view->mapToScene(target));
}

void window_view::pan_view(int dx, int dy)
{
    // The steps are scaled by the current zoom to get viewport pixels, then cut toward zero: at a
    // zoom of 2 a step of 3 becomes 6, at 0.5 it becomes 1.
    const double z = image_area->view->view->transform().m11();
    centre_view_on_offset(QPoint(int(std::trunc(dx * z)), int(std::trunc(dy * z))));
}

// Compares the transform of this paint with that of the previous one. The rendering is put off to
// the next event loop turn because this runs in the middle of a paint.
void window_view::view_pre_paint()
{
    const QTransform current = image_area->view->view->viewportTransform();
    // The first paint has nothing to compare with, so it asks for a rendering only if
    // view_redraw_forced is set.
    if (!painted_transform_known) {
        painted_transform = current;
        painted_transform_known = true;
    }
    if (view_redraw_forced || current != painted_transform) {
        QTimer::singleShot(0, this, [this] {
            vel::timer t("widget_image_area pre_paint_event_notifier update_image", true, 0,
                         vel::timer::hierarchy_mode_default(), true);
            update_image();
            view_redraw_forced = false;
        });
    }
    // Stored at once, not in the deferred step, so that a further paint with the same transform
    // does not queue a second rendering on that account.
    painted_transform = current;
}

void window_view::view_press(QMouseEvent* event)
{
    vel::graphics_view* view = image_area->view->view;
    // The space bar suspends drawing, so a press with it held is treated as the start of a pan or
    // selection drag.
    const bool drawing = (event->buttons() & Qt::LeftButton)
                         && (is_checked(brush_tool_button) || is_checked(eraser_tool_button))
                         && !vel::graphics_view::spacebar_pressed();
    if (drawing) {
        // The last argument marks the start of a stroke; view_move passes false for its
        // continuation.
        draw_stroke(scene_point(view, view->mouse_trail[0]), scene_point(view, view->mouse_trail[1]),
                    scene_point(view, view->mouse_trail[2]), true);
        swap_cursor(image_area, Qt::OpenHandCursor, Qt::ClosedHandCursor);
    } else {
        swap_cursor(image_area, Qt::OpenHandCursor, Qt::ClosedHandCursor);
        if (is_checked(win.selection_checkbox))
            rect_crop().handle_press(image_area, event,
                                     QRect(0, 0, image_area->image.width() - 1, image_area->image.height() - 1));
    }
    image_area->update();
    view->viewport()->update();
}

void window_view::view_release(QMouseEvent* event)
{
    swap_cursor(image_area, Qt::ClosedHandCursor, Qt::OpenHandCursor);
    rect_crop().handle_release(event);
    // The selection may have changed during the drag, so what the main window shows for it is
    // refreshed on release rather than on each move.
    win.update_token_prices();
    win.update_prompt_references();
    win.update_gen_edit_warning_icon();
}

void window_view::view_click(QMouseEvent* event)
{
    vel::graphics_view* view = image_area->view->view;
    if (event->button() == Qt::LeftButton && is_checked(text_tool_button) && !vel::graphics_view::spacebar_pressed()) {
        // The text goes to the latest trail point. Both stuck flags are cleared before
        // correct_text_position, so that the correction starts from the clicked point and not from
        // the edges an earlier text was held to.
        text_position = view->mapToScene(view->mouse_trail[0]);
        text_stuck_right = false;
        text_stuck_bottom = false;
        correct_text_position();
        text_panel->show();
        text_edit->setFocus(Qt::OtherFocusReason);
    } else if (event->button() == Qt::RightButton) {
        vel::message_box::run_menu(view_background_menu, vel::nearest_pixel(event->globalPosition()));
    }
    image_area->update();
    view->viewport()->update();
}

// Handles a move in order of precedence: a text drag ends the call early, then a stroke with the
// left button, then the selection, and last a pan with any button held.
void window_view::view_move(QMouseEvent* event, bool& pass_on)
{
    vel::graphics_view* view = image_area->view->view;
    const QPointF p0 = scene_point(view, view->mouse_trail[0]);
    const QPointF p1 = scene_point(view, view->mouse_trail[1]);
    const QPointF p2 = scene_point(view, view->mouse_trail[2]);
    const Qt::CursorShape shape = image_area->cursor().shape();
    if (shape == Qt::ArrowCursor || shape == Qt::ClosedHandCursor)
        image_area->setCursor(Qt::OpenHandCursor);
    if (text_dragging)
        return;

    const bool drawing_tool = is_checked(brush_tool_button) || is_checked(eraser_tool_button);
    if (drawing_tool && (event->buttons() & Qt::LeftButton)) {
        draw_stroke(p0, p1, p2, false);
        pass_on = false;
    } else {
        const bool selection = is_checked(win.selection_checkbox);
        const QRect bounds(0, 0, image_area->image.width() - 1, image_area->image.height() - 1);
        if (selection && !drawing_tool && !is_checked(text_tool_button))
            rect_crop().handle_move(image_area, event, bounds, 0.0f);
        // Read after handle_move, so that the flags reflect this event. While an edge or the whole
        // rectangle is being dragged, the picture must not pan as well.
        const vel::grabbable_rect& shown = rect_crop();
        const bool grabbed = shown.drag_left || shown.drag_right || shown.drag_top || shown.drag_bottom
                             || shown.drag_move;
        if (event->buttons() != Qt::NoButton && (!selection || !grabbed)) {
            swap_cursor(image_area, Qt::OpenHandCursor, Qt::ClosedHandCursor);
            // Last position minus current one: dragging 10 pixels to the right gives -10, the
            // view's centre moves left, and the picture follows the pointer.
            const QPoint delta(int(std::trunc(view->last_mouse_x - event->position().x())),
                               int(std::trunc(view->last_mouse_y - event->position().y())));
            centre_view_on_offset(delta);
        }
        pass_on = false;
    }
    image_area->update();
    view->viewport()->update();
}

void window_view::view_overlay_paint(QPainter& painter)
{
    vel::graphics_view* view = image_area->view->view;
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter works in viewport coordinates, so scene rectangles are mapped first and the
    // overlay follows pan and zoom.
    if (!watermark_image.isNull())
        painter.drawImage(view->mapFromScene(ai_watermark_rect()).boundingRect(), watermark_image);

    if (is_checked(brush_tool_button) || is_checked(eraser_tool_button)) {
        // The ring's radius is in viewport pixels and does not grow with the zoom. An eraser_scale
        // of 3 gives 15; one of 0.1 would give 0.5 and is raised to 1.
        const float c = std::max(1.0f, is_checked(eraser_tool_button) ? 5.0f * eraser_scale : 5.0f);
        const QPointF centre = view->mapFromGlobal(QCursor::pos());
        painter.setBrush(Qt::NoBrush);
        // The 6 pixel black ring under the 2 pixel coloured one leaves a dark rim of 2 pixels on
        // either side, which keeps it visible on any picture.
        QPen outer(Qt::black, 6);
        outer.setCosmetic(true);
        painter.setPen(outer);
        painter.drawEllipse(centre, c, c);
        QPen inner(QColor(ui_color::text_preview), 2);
        inner.setCosmetic(true);
        painter.setPen(inner);
        painter.drawEllipse(centre, c, c);
    }

    // (-1, -1) stands for a text that has not been placed.
    if (is_checked(text_tool_button) && text_position != QPointF(-1, -1))
        paint_pending_text(painter);

    if (is_checked(win.selection_checkbox)) {
        const QRectF crop = rect_crop().rect;
        const QRectF scene = view->sceneRect();
        // The selection is stored as fractions of the picture: (0.25, 0.25, 0.5, 0.5) in a 2000 by
        // 1000 scene becomes (500, 250, 1000, 500).
        const QRectF shown(crop.x() * scene.width(), crop.y() * scene.height(), crop.width() * scene.width(),
                           crop.height() * scene.height());
        const QRect place = view->mapFromScene(shown).boundingRect();
        painter.setBrush(Qt::NoBrush);
        QPen pen(Qt::black, 4);
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawRect(place);
        pen.setColor(Qt::white);
        // Dash lengths count in pen widths, so with a width of 4 they are nominally 16 pixels on
        // and 32 off, over the solid black line.
        pen.setDashPattern({4, 8});
        painter.setPen(pen);
        painter.drawRect(place);
    }
}

// Takes over a picture that the image area loaded by itself: main_image and the working copies are
// rebuilt from it, and strokes made on the previous picture are dropped.
void window_view::on_image_area_loaded()
{
    image_area->unedited = image_area->image.to_crossbreed();
    main_image = image_area->image;
    main_image.create_transform(display_profile);
    image_area->image.create_transform(display_profile);
    drawing_layer = {};
    win.update_prompt_references();
    image_area->modified = image_area->unedited;
    image_area->navigation_image = image_area->unedited;
    // Detached after the assignment so that changes to these two do not reach unedited.
    image_area->modified.detach();
    image_area->navigation_image.detach();
    view_redraw_forced = true;
    update_icc_lut();
    if (view_ready)
        update_image();
    win.update_gen_edit_warning_icon();
    win.update_token_prices();
    // The fit needs the layout that the new picture asks for, which is done
    // on the next turn: it follows there instead of handling events here.
    QTimer::singleShot(0, this, [this] {
        if (image_area && image_area->view)
            image_area->view->fit_image(false);
        if (navigator)
            navigator->zoom_to_fit();
    });
}

void window_view::on_view_change()
{
    if (!image_area)
        return;
    QGraphicsView* view = image_area->view->view;
    // Rounded to whole scene pixels, so a smaller shift can leave the rectangle equal and cause no
    // rendering here; view_pre_paint still notices it through the transform.
    const QRect visible =
        QRectF(view->mapToScene(QPoint(0, 0)), view->mapToScene(QPoint(image_area->view->width(), image_area->view->height())))
            .toRect();
    if (visible != old_visible_area || view_redraw_forced) {
        update_image();
        view_redraw_forced = false;
    }
    old_visible_area = visible;
}
