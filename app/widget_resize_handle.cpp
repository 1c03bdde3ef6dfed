/*
 * Turns a vertical mouse drag on a thin strip into a new height for its parent and companion. A
 * press records the pointer and the parent's height, moves compute the height from those two, and
 * the release announces it. The resize cursor is an application-wide override, so a flag pairs
 * each override with one restore.
 */
#include "widget_resize_handle.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {
// Global coordinates are used because the strip itself can move while its parent is resized.
QPoint rounded_global(const QMouseEvent* event)
{
    return QPoint(int(std::lround(event->globalPosition().x())), int(std::lround(event->globalPosition().y())));
}
} // namespace

widget_resize_handle::widget_resize_handle(QWidget* parent, QWidget* companion_widget)
    : QWidget(parent), companion(companion_widget)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(10);
    // Moves must arrive without a pressed button too, since the first one sets the cursor.
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QWidget { background-color: transparent; }"));
}

widget_resize_handle::~widget_resize_handle()
{
    // Otherwise the override cursor would outlive the strip.
    restore_cursor();
}

void widget_resize_handle::restore_cursor()
{
    if (!cursor_overridden)
        return;
    QApplication::restoreOverrideCursor();
    cursor_overridden = false;
}

void widget_resize_handle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        press_position = rounded_global(event);
        start_height = parentWidget() ? parentWidget()->height() : 0;
    }
    QWidget::mousePressEvent(event);
}

void widget_resize_handle::mouseMoveEvent(QMouseEvent* event)
{
    if (!locked) {
        if (!cursor_overridden) {
            QApplication::setOverrideCursor(Qt::SizeVerCursor);
            cursor_overridden = true;
        }
        QWidget* outer = parentWidget();
        if (dragging && (event->buttons() & Qt::LeftButton) && outer) {
            // Starting at 200, a drag down by 150 gives 350, which is clamped to 310.
            const int h = std::clamp(start_height + rounded_global(event).y() - press_position.y(), minimum_height,
                                     maximum_height);
            outer->setMinimumHeight(h);
            outer->setMaximumHeight(QWIDGETSIZE_MAX);
            if (companion) {
                // The companion gets the parent's height less the strip's own 10 pixels.
                companion->setMinimumHeight(h - height());
                companion->setMaximumHeight(QWIDGETSIZE_MAX);
            }
        }
    }
    QWidget::mouseMoveEvent(event);
}

void widget_resize_handle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = false;
        if (QWidget* outer = parentWidget())
            emit heightChanged(outer->height());
        // leaveEvent keeps the cursor during a drag, so a release outside the strip has to restore
        // it here.
        if (!rect().contains(mapFromGlobal(QCursor::pos())))
            restore_cursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void widget_resize_handle::leaveEvent(QEvent* event)
{
    if (!dragging)
        restore_cursor();
    QWidget::leaveEvent(event);
}
