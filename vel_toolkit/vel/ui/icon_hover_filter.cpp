/*
 * Turns the enter and leave events of one widget into callback calls by installing itself as that
 * widget's event filter. The variant with a target delegates to the callback one and only asks the
 * target to update.
 */
#include "vel/ui/icon_hover_filter.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace ui_color {

icon_hover_filter::icon_hover_filter(QWidget* watched_widget, std::function<void(bool)> hover_callback)
    : QObject(watched_widget), watched(watched_widget), callback(std::move(hover_callback))
{
    if (watched)
        watched->installEventFilter(this);
}

icon_hover_filter::icon_hover_filter(QWidget* watched_widget, QWidget* target)
    : icon_hover_filter(watched_widget, [guard = QPointer<QWidget>(target)](bool) {
          // The guard becomes null once target is destroyed, so later hovers do nothing.
          if (guard)
              guard->update();
      })
{}

icon_hover_filter::~icon_hover_filter() = default;

bool icon_hover_filter::eventFilter(QObject* object, QEvent* event)
{
    if (object == watched && callback && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        callback(event->type() == QEvent::Enter);
    return QObject::eventFilter(object, event);
}

} // namespace ui_color
