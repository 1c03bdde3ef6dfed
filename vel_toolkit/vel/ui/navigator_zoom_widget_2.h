#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPainter;

namespace vel {

class button_dark_flat;
class graphics_view_navigation;
class view_widget;

// The navigator panel: a title, "Fit" and "1:1", and the navigation view of the whole image.
class navigator_zoom_widget_2 : public QWidget
{
    Q_OBJECT

public:
    navigator_zoom_widget_2(view_widget* view, QWidget* parent);
    ~navigator_zoom_widget_2() override;

    // Does exactly what a click on "Fit" does.
    void zoom_to_fit();

    graphics_view_navigation* navigation = nullptr;
    button_dark_flat* button_one_to_one = nullptr;
    button_dark_flat* button_fit = nullptr;
    view_widget* view = nullptr;
    std::function<void(float zoom)> on_zoom_changed;
    std::function<void(QPainter&)> on_paint;
    QHBoxLayout* header = nullptr;

signals:
    void view_changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build_header_title();
    void build_buttons();
};

} // namespace vel
