#pragma once

#include <QScrollArea>

#include <functional>

class QMoveEvent;
class QResizeEvent;
class QDragEnterEvent;
class QDropEvent;

namespace vel {

// A borderless dark scroll area that reports its events to callbacks set by the owner.
class scrollarea_with_events : public QScrollArea
{
public:
    explicit scrollarea_with_events(QWidget* parent = nullptr);
    ~scrollarea_with_events() override;

    std::function<void(QMoveEvent*)> on_move;
    std::function<void(QResizeEvent*)> on_resize;
    std::function<void(int, int)> on_scroll;
    std::function<void(QDragEnterEvent*)> on_drag_enter;
    std::function<void(QDropEvent*)> on_drop;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
};

} // namespace vel
