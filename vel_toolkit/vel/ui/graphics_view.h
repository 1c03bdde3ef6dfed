#pragma once

#include <QBrush>
#include <QGraphicsView>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QTransform>

#include <array>
#include <cstdint>
#include <functional>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;

namespace vel {

class graphics_view_navigation;

// The main image view: the wheel zooms about the cursor, the space bar pans, a checkerboard lies
// under the image, and the owner's hooks see the mouse and paint on the viewport.
class graphics_view : public QGraphicsView
{
    Q_OBJECT

public:
    explicit graphics_view(QGraphicsScene* scene = nullptr, bool wheel_zoom = true);
    ~graphics_view() override;

    // Hides QGraphicsView::setTransform so that a change of the horizontal scale is announced.
    void setTransform(const QTransform& matrix, bool combine = false);

    // Shared by every view; the owner's mouse hooks read it.
    static bool& spacebar_pressed();

    bool wheel_zoom = true;
    // Cursor positions in this widget's coordinates, newest first.
    std::array<QPoint, 3> mouse_trail{};
    std::function<void(int dx, int dy)> on_pan;
    std::function<void(float factor)> on_wheel;
    std::function<void(bool down)> on_right_button;
    std::function<QRectF()> image_rect_provider;
    QPoint press_position;
    std::function<void(QMouseEvent*)> on_mouse_press;
    std::function<void(QMouseEvent*)> on_mouse_release;
    std::function<void(QMouseEvent*)> on_click;
    std::function<void(QMouseEvent*, bool& accept)> on_mouse_move;
    std::function<void(QPainter&)> on_paint_before;
    std::function<void(QPainter&)> on_paint_after;
    graphics_view_navigation* navigation = nullptr;
    QImage* overlay = nullptr;
    // The overlay's producer may keep a premultiplied copy of it: painting takes the copy while
    // the overlay is as it was when the copy was made (its cacheKey), so that Qt does not convert
    // the overlay on every paint.
    const QImage* overlay_premultiplied = nullptr;
    qint64 overlay_premultiplied_of = 0;
    // 0 checkerboard, 1 white, 2 black.
    int background_mode = 0;
    QImage background_texture;
    bool fill_widget = false;
    std::int32_t last_mouse_x = 0;
    std::int32_t last_mouse_y = 0;

signals:
    void zoom_level_changed(double new_zoom);
    void focus_out(QFocusEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool scene_has_grabber() const;
    QPoint cursor_in_widget() const;
    void zoom_about(const QPointF& pos, float factor);
    void clamp_zoom(double zoom_before);
    void pan_to(const QMouseEvent* event);
    QRectF image_scene_rect() const;
};

// The whole-image rectangle in scene units: the provider's, else the scene's item bounds.
QRectF image_rect_of(const graphics_view* view);

// The position to the nearest whole pixel, halves away from zero.
QPoint nearest_pixel(const QPointF& position);

// The background brush of a view: 0 the texture, 1 white, 2 black.
QBrush background_brush(int mode, const QImage& texture);

// The 20 x 20 px checkerboard under the image.
QImage checkerboard_texture();

// The wheel's zoom factor for one event's vertical angle delta.
float wheel_zoom_factor(int angle_delta_y);

} // namespace vel
