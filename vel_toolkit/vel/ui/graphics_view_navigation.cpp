/*
 * Shows the main view's scene in a small fixed-size panel and steers that view from it. A press or
 * drag is mapped to a scene point, on which the main view centres; its repaint then triggers one
 * here, which moves the frame. The two views point at each other, and each link has to be cleared
 * when its target goes.
 */
#include "vel/ui/graphics_view_navigation.h"

#include "vel/ui/graphics_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace vel {

graphics_view_navigation::graphics_view_navigation(graphics_view* view)
    : QGraphicsView(view->scene()), view(view),
      background_texture(checkerboard_texture())
{
    // The parameter hides the member here and must not be null. A later panel for the same view
    // takes over this link, which is why the destructor clears it only if it still points here.
    view->navigation = this;
    setFixedSize(240, 150);
}

graphics_view_navigation::~graphics_view_navigation()
{
    if (view && view->navigation == this)
        view->navigation = nullptr;
}

void graphics_view_navigation::centre_main_view(const QMouseEvent* event)
{
    if (view)
        view->centerOn(mapToScene(nearest_pixel(event->position())));
}

void graphics_view_navigation::mousePressEvent(QMouseEvent* event)
{
    centre_main_view(event);
}

void graphics_view_navigation::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton)
        centre_main_view(event);
}

// Left empty so that the scene's items get no mouse events from the panel.
void graphics_view_navigation::mouseReleaseEvent(QMouseEvent*) {}

QRect graphics_view_navigation::visible_area_frame() const
{
    // Uses view unchecked, so callers test it first, as paintEvent does. For a 400 x 300 main view
    // the corners are (2, 2) and (391, 281).
    const QRect shown(QPoint(2, 2), QPoint(view->width() - 9, view->height() - 19));
    const QRectF in_scene = view->mapToScene(shown).boundingRect();
    return mapFromScene(in_scene).boundingRect();
}

void graphics_view_navigation::paintEvent(QPaintEvent* event)
{
    if (!scene() || !view)
        return;
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QBrush brush = background_brush(background_mode, background_texture);
        brush.setTransform(brush.transform().scale(texture_scale, texture_scale));
        QRect area = rect();
        if (!fill_widget) {
            area = mapFromScene(image_rect_of(view)).boundingRect();
            area.setSize(area.size() - QSize(1, 1));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawRect(area);
        if (overlay)
            painter.drawImage(QPoint(0, 0), *overlay);
    }
    QGraphicsView::paintEvent(event);

    const QRect frame = visible_area_frame();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen(QColor(0, 0, 0, 150), 2);
    painter.setPen(pen);
    painter.drawRect(frame);
    pen.setColor(QColor(255, 255, 255, 150));
    painter.setPen(pen);
    // The light outline lies 2 px outside the dark one, exactly one pen width, so the frame shows
    // on both bright and dark images.
    painter.drawRect(frame.adjusted(-2, -2, 2, 2));
}

} // namespace vel
