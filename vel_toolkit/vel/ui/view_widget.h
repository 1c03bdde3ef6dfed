#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QGraphicsScene;
class QHBoxLayout;
class QImage;
class QPushButton;
class QVBoxLayout;

namespace vel {

class graphics_view;
class scene_image;

// The embeddable image viewer: a scene with one image item in a graphics_view, optionally with
// a dark button bar above it.
class view_widget : public QWidget
{
    Q_OBJECT

public:
    enum class button_slot { left = 0, center = 1, right = 2 };

    explicit view_widget(QWidget* parent = nullptr, bool buttons = false);
    ~view_widget() override;

    // Fits the image into the main view when fit is set; always gives every view of the scene
    // the image's extent and fits the navigation view.
    void fit_image(bool fit);
    float get_zoom_level() const;
    void set_zoom_level(float zoom);
    // The caller keeps the image and must keep it alive while it is shown.
    void set_image(QImage* image, bool fit);
    void add_button(QPushButton* button, button_slot slot);
    void set_background_grayscale(float g);

    QImage* underlay = nullptr;
    QImage* image = nullptr;
    bool buttons_enabled = false;
    QVBoxLayout* layout = nullptr;
    QHBoxLayout* buttons_left = nullptr;
    QHBoxLayout* buttons_center = nullptr;
    QHBoxLayout* buttons_right = nullptr;
    graphics_view* view = nullptr;
    QGraphicsScene* scene = nullptr;
    QString style = QStringLiteral("border:none;");
    scene_image* item = nullptr;
    std::function<void(QDropEvent*)> on_drop;
    std::function<void(float zoom)> on_zoom_changed;

signals:
    void zoom_level_changed(float new_zoom);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_button_bar();
};

} // namespace vel
