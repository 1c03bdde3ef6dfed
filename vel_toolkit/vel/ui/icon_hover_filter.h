#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace ui_color {

// Reports Enter (true) and Leave (false) of the watched widget, which owns the filter. Consumes nothing.
class icon_hover_filter : public QObject
{
public:
    icon_hover_filter(QWidget* watched, std::function<void(bool)> callback);
    // Repaints target whenever the mouse enters or leaves watched.
    icon_hover_filter(QWidget* watched, QWidget* target);
    ~icon_hover_filter() override;

    QWidget* watched = nullptr;
    std::function<void(bool)> callback;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

} // namespace ui_color
