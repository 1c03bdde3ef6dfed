/*
 * Lets the user place a text on the image, previews it and draws it into the drawing layer on
 * confirmation. The text's position is kept in scene coordinates, while its measured rectangle is
 * in view pixels and has to be divided by the view's scale before the two are compared. Painting
 * measures the text first and then lets correct_text_position move it inside the image, repeating
 * until it rests. Dragging changes the same position, and confirming or cancelling both finish in
 * end_text_tool.
 */
#include "window_view.h"

#include "main_window.h"

#include "textedit.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QCursor>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The box is large enough to leave the text room at its natural size. Measuring and drawing share
// the same flags, so the measured rectangle fits what is drawn.
const QRect text_layout_box(0, 0, 9999, 9999);
constexpr int text_flags = Qt::AlignLeft | Qt::AlignTop;
} // namespace

// The size follows the image, so a text keeps its proportion on large pictures. For 3000 x 2000
// the sum is 5000; a factor of 0.02 gives 50 pixels at zoom 1 and 25 at zoom 0.5. Sums below 2000
// count as 2000, which keeps text on small images from shrinking further.
int window_view::annotation_font_pixels(double zoom) const
{
    const int s = std::max(2000, main_image.width() + main_image.height());
    return int(std::lroundf(float(text_size_factor * s * 0.5 * zoom)));
}

void window_view::paint_pending_text(QPainter& painter)
{
    vel::graphics_view* view = image_area->view->view;
    const double zoom = image_area->view->get_zoom_level();
    // Each correction moves the text inside the image, so this ends after at most two rounds per edge.
    for (int round = 0; round < 8; ++round) {
        QFont font = painter.font();
        // Qt needs a pixel size above zero, which a small zoom could round down to.
        font.setPixelSize(std::max(1, annotation_font_pixels(zoom)));
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        text_rect = QFontMetrics(font)
                        .boundingRect(text_layout_box, text_flags, text_edit->toPlainText())
                        .translated(view->mapFromScene(text_position));
        if (!correct_text_position())
            break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Keeps the white box from being painted beyond the scene when it reaches over an edge.
    painter.setClipRect(view->mapFromScene(view->sceneRect()).boundingRect());
    // The padding of 20 and the inset of 10 are image pixels scaled by the zoom. confirm_text uses
    // the same two numbers unscaled, so the preview matches the result.
    const int pad = int(20 * zoom);
    painter.drawRect(QRect(text_rect.topLeft(), text_rect.bottomRight() + QPoint(pad, pad)));
    painter.setPen(Qt::black);
    painter.drawText(text_rect.translated(int(10 * zoom), int(10 * zoom)), text_flags, text_edit->toPlainText());
    painter.setClipping(false);
}

// Returns true when the text was moved, which tells the painter to measure again, and false once
// it rests and the panel has been placed. text_rect must be current. For an image 1000 wide, a
// text 370 view pixels wide at scale 0.5 needs 740 + 15 = 755, so x = 300 is pulled back to 245
// and the text sticks to the right edge.
bool window_view::correct_text_position()
{
    vel::graphics_view* view = image_area->view->view;
    const double w = image_area->image.width();
    const double h = image_area->image.height();
    const double m11 = view->transform().m11();
    const double tw = (m11 != 0 ? text_rect.width() / m11 : 0) + 15;
    const double th = (m11 != 0 ? text_rect.height() / m11 : 0) + 15;
    double x = text_position.x();
    double y = text_position.y();
    // A text too large for the image in either direction is left where it is, since no position
    // would fit it.
    if (tw < w && th < h) {
        bool changed = false;
        if (x < 0) {
            x = 0;
            text_stuck_right = false;
            changed = true;
        }
        if (y < 0) {
            y = 0;
            text_stuck_bottom = false;
            changed = true;
        }
        if (x + tw > w) {
            x = w - tw;
            text_stuck_right = true;
            changed = true;
        }
        if (y + th > h) {
            y = h - th;
            text_stuck_bottom = true;
            changed = true;
        }
        if (text_stuck_right)
            x = w - tw;
        if (text_stuck_bottom)
            y = h - th;
        const bool moved = QPointF(x, y) != text_position;
        text_position = QPointF(x, y);
        // A stuck text follows its edge as it grows or shrinks, which is a move as well.
        if (changed || moved)
            return true;
    }

    const QPoint p = view->mapFromScene(text_position);
    // The panel sits 10 pixels above the text and is kept 20 pixels from the view's edges. The
    // right and bottom checks come last, so they win when the view is too small for both.
    QRect place(QPoint(p.x(), p.y() - 10 - text_panel->height()), text_panel->size());
    place.moveLeft(std::max(place.left(), 20));
    place.moveTop(std::max(place.top(), 20));
    if (place.right() > view->width() - 20)
        place.moveLeft(view->width() - 20 - place.width());
    if (place.bottom() > view->height() - 20)
        place.moveTop(view->height() - 20 - place.height());
    text_panel->move(place.topLeft());
    return false;
}

// Draws in image pixels, so the zoom plays no part. If the layer cannot be painted on, the typed
// text stays in the editor, but the tool ends all the same.
void window_view::confirm_text()
{
    QPainter painter;
    if (!drawing_layer.isNull() && painter.begin(&drawing_layer)) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = painter.font();
        font.setPixelSize(std::max(1, annotation_font_pixels(1.0)));
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        const QString text = text_edit->toPlainText();
        const QRect b = QFontMetrics(font).boundingRect(text_layout_box, text_flags, text);
        const int x = int(text_position.x());
        const int y = int(text_position.y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(QRect(QPoint(x + b.left(), y + b.top()), QPoint(x + b.right() + 20, y + b.bottom() + 20)));
        painter.setPen(Qt::black);
        painter.drawText(b.translated(x + 10, y + 10), text_flags, text);
        // Painting has to be finished before update_image uses the layer.
        painter.end();
        update_image();
        text_edit->clear();
    }
    end_text_tool();
    win.update_token_prices();
    win.update_prompt_references();
}

void window_view::cancel_text()
{
    end_text_tool();
}

// Common ending for confirm and cancel. It does not clear the editor, so a cancelled text remains
// there.
void window_view::end_text_tool()
{
    text_position = QPointF(-1, -1);
    text_panel->hide();
    text_tool_button->setChecked(false);
    image_area->unsetCursor();
    image_area->update();
    image_area->view->view->viewport()->update();
}

void window_view::start_text_drag()
{
    if (text_dragging)
        return;
    vel::graphics_view* view = image_area->view->view;
    // Remembers where the text was gripped, so it follows the cursor without first jumping to it.
    text_drag_offset = view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos())) - text_position;
    text_dragging = true;
    image_area->setCursor(Qt::SizeAllCursor);
    // Releases the button's hold on the mouse, so that it does not keep the moves that follow.
    text_move_button->releaseMouse();
}

void window_view::follow_text_drag()
{
    if (!text_dragging)
        return;
    vel::graphics_view* view = image_area->view->view;
    text_position = view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos())) - text_drag_offset;
    // Both edges are let go, or the correction would snap the text straight back. It sets them
    // again if the drag goes past that edge.
    text_stuck_right = false;
    text_stuck_bottom = false;
    correct_text_position();
    image_area->view->view->viewport()->update();
    text_edit->setFocus(Qt::OtherFocusReason);
}

// A release ends the drag and a move continues it; without a drag in progress both are ignored.
void window_view::text_drag_event(QEvent::Type type)
{
    if (text_dragging && type == QEvent::MouseButtonRelease) {
        text_dragging = false;
        text_drag_offset = QPointF();
        if (image_area) {
            image_area->unsetCursor();
            image_area->view->view->viewport()->update();
        }
        if (text_edit)
            text_edit->setFocus(Qt::OtherFocusReason);
    } else if (text_dragging && type == QEvent::MouseMove)
        follow_text_drag();
}
