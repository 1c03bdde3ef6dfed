#pragma once

#include <QWidget>

#include <functional>

class QMoveEvent;
class QResizeEvent;

namespace vel {

// A plain widget that reports its moves and resizes to callbacks.
class widget_with_events : public QWidget
{
public:
    explicit widget_with_events(QWidget* parent = nullptr);
    ~widget_with_events() override;

    std::function<void(QMoveEvent*)> on_move;
    std::function<void(QResizeEvent*)> on_resize;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace vel
