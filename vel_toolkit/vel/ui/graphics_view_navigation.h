#pragma once

#include "vel/ui/graphics_view.h"

#include <QGraphicsView>
#include <QImage>
#include <QPointer>

class QMouseEvent;

namespace vel {

// A small view of the whole scene with a frame around what the main view shows; pressing or
// dragging in it centres the main view there.
class graphics_view_navigation : public QGraphicsView
{
    Q_OBJECT

public:
    explicit graphics_view_navigation(graphics_view* view);
    ~graphics_view_navigation() override;

    // Guarded: the panel and the main view may end in either order.
    QPointer<graphics_view> view;
    int background_mode = 0;
    float texture_scale = 1.0f;
    QImage background_texture;
    bool fill_widget = false;
    QImage* overlay = nullptr;

    // The visible area of the main view in this view's coordinates.
    QRect visible_area_frame() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void centre_main_view(const QMouseEvent* event);
};

} // namespace vel
