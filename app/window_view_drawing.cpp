/*
 * Provides the text, brush and eraser tools and writes strokes into drawing_layer. At most one
 * tool stays on: the toggle handler switches the others off, sets the cursor and hides the text
 * panel, and it also runs when code changes a button, which the other methods here rely on.
 * draw_stroke changes the layer and then has update_image recompute just the touched part of the
 * view.
 */
#include "window_view.h"

#include "main_window.h"

#include "panel.h"
#include "window_styles.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/message_box.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr float brush_hardness = 0.8f;
constexpr float eraser_hardness = 0.9f;

// The square of side `side` around the point minus the radius, with whole-pixel corners.
QRectF stroke_square(QPointF p, float r, float side)
{
    // With p.x = 10.6, a radius of 5 and a side of 10, the square runs from x = 5 to x = 15.
    return QRectF(QPointF(std::trunc(p.x() - r), std::trunc(p.y() - r)),
                  QPointF(std::trunc(p.x() - r + side), std::trunc(p.y() - r + side)));
}
// The tool group lets every tool be switched off, so it keeps no reliable checked button.
QAbstractButton* checked_button(const QButtonGroup* group)
{
    if (group)
        for (QAbstractButton* button : group->buttons())
            if (button->isChecked())
                return button;
    return nullptr;
}
} // namespace

void window_view::setup_layout_drawing(QVBoxLayout* target)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(10);
    auto* section = new vel::panel(row, false);
    apply_panel_border_style(section, false);
    target->addWidget(section);

    auto make = [this, row](const QString& icon, bool checkable) {
        auto* button = new button_round_quillon(QString(), icon, &win);
        button->icon_size = 16;
        button->setFixedHeight(30);
        button->setCheckable(checkable);
        row->addWidget(button);
        return button;
    };
    text_tool_button = make(QStringLiteral(":/images/button_text.png"), true);
    brush_tool_button = make(QStringLiteral(":/images/button_brush.png"), true);
    eraser_tool_button = make(QStringLiteral(":/images/button_eraser.png"), true);
    reset_drawing_button = make(QStringLiteral(":/images/button_reset.png"), false);
    row->addStretch(1);

    // Not exclusive: the handler switches the others off, so that a tool can also be switched off.
    drawing_tool_group = new QButtonGroup(&win);
    drawing_tool_group->setExclusive(false);
    drawing_tool_group->addButton(text_tool_button, 0);
    drawing_tool_group->addButton(brush_tool_button, 1);
    drawing_tool_group->addButton(eraser_tool_button, 2);
    connect(drawing_tool_group, &QButtonGroup::buttonToggled, this, &window_view::on_drawing_tool_toggled);
    connect(reset_drawing_button, &QPushButton::clicked, this, &window_view::reset_drawing);
}

// Switching a button from code calls this handler again at once with on false, and that inner call
// removes the cursor. The loop over the other tools therefore has to come before the new cursor is
// set.
void window_view::on_drawing_tool_toggled(QAbstractButton* button, bool on)
{
    if (on) {
        // When the checks refuse, unchecking the button runs the handler for the off state, which
        // does the tidying, so nothing is left to do here.
        if (!win.draw_bt_press_checks()) {
            button->setChecked(false);
            return;
        }
        for (QAbstractButton* other : drawing_tool_group->buttons())
            if (other != button && other->isChecked())
                other->setChecked(false);
    }
    if (image_area) {
        if (!on)
            image_area->unsetCursor();
        else if (button == text_tool_button)
            image_area->setCursor(Qt::IBeamCursor);
        else
            image_area->setCursor(Qt::CrossCursor);
    }
    if (button == text_tool_button) {
        if (on)
            text_position = QPointF(-1, -1);
        else if (text_panel)
            text_panel->hide();
    }
    if (image_area)
        image_area->view->view->viewport()->update();
}

void window_view::switch_drawing_tools_off()
{
    if (!drawing_tool_group)
        return;
    for (QAbstractButton* tool : drawing_tool_group->buttons())
        if (tool->isChecked())
            tool->setChecked(false);
}

// The tools go off before the question is asked, so they stay off even if the answer is No.
void window_view::reset_drawing()
{
    switch_drawing_tools_off();
    // Only an explicit Yes clears: a box closed without an answer keeps every stroke and text.
    const auto answer = vel::message_box::question(
        &win, tr("Reset Drawing?"), tr("Do you really want to clear all drawn texts and pen markings?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The empty layer lasts only until update_image, which makes a transparent one in the size of
    // main_image.
    drawing_layer = {};
    update_image();
    win.update_token_prices();
    win.update_prompt_references();
}

// The brush covers 5 screen pixels at any zoom, converted to image pixels: a zoom of 0.5 gives 10,
// and a zoom of 10 would give 0.5, which is raised to 1. The eraser's factor is applied after that
// minimum.
float window_view::brush_radius(bool eraser) const
{
    float r = 5;
    if (image_area) {
        const double m11 = image_area->view->view->transform().m11();
        if (m11 != 0)
            r = std::max(1.0f, float(5.0 / m11));
    }
    return eraser ? r * eraser_scale : r;
}

void window_view::draw_stroke(QPointF p0, QPointF p1, QPointF p2, bool pressed)
{
    const bool eraser = eraser_tool_button && eraser_tool_button->isChecked();
    const float r = brush_radius(eraser);
    const vel::pixel_argb colour{eraser ? 0u : draw_color.rgba()};
    const float hardness = eraser ? eraser_hardness : brush_hardness;
    // A negative radius means that no press has been recorded yet.
    if (last_press_radius < 0)
        last_press_radius = r;
    const QPoint a = vel::nearest_pixel(p1);
    const QPoint b = vel::nearest_pixel(p0);
    const QPoint joint = vel::nearest_pixel(p2);
    drawing_layer.draw_line(a.x(), a.y(), b.x(), b.y(), colour, r, hardness, joint.x(), joint.y(),
                            pressed ? last_press_radius : -1.0f, -1.0f, true);
    // Stored only after drawing, so that the line above still gets the radius of the previous
    // press, which differs if the zoom has changed since.
    if (pressed)
        last_press_radius = r;

    // A press grows its area around the press point, a move around the new end.
    const QPointF small_at = pressed ? p0 : p1;
    const QPointF large_at = pressed ? p1 : p0;
    // For a radius of 5 the squares have sides of 10 and 12; their union covers both ends of the
    // stroke.
    const QRectF area = stroke_square(small_at, r, std::floor(2 * r)) | stroke_square(large_at, r, std::floor(2 * r + 2));
    update_image(image_area->view->view->mapFromScene(area).boundingRect());
}

// Returns whether a tool was on, which has to be read before the button is unchecked. A text entry
// in progress is ended through its own cancel button.
bool window_view::leave_drawing_tool()
{
    const bool on = checked_button(drawing_tool_group);
    if (QAbstractButton* tool = checked_button(drawing_tool_group)) {
        tool->update();
        tool->setChecked(false);
        if (image_area)
            image_area->unsetCursor();
        if (text_cancel_button)
            text_cancel_button->click();
    }
    if (image_area && image_area->view && image_area->view->view)
        image_area->view->view->viewport()->update();
    return on;
}
