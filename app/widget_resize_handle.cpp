#include "widget_resize_handle.h"

#include <QMouseEvent>

#include <algorithm>

widget_resize_handle::widget_resize_handle(QWidget* parent, QWidget* r) : QWidget(parent), resized(r)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(10);
    setMouseTracking(true);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setStyleSheet(QStringLiteral("QWidget { background-color: transparent; }"));
}

widget_resize_handle::~widget_resize_handle() = default;

void widget_resize_handle::enterEvent(QEnterEvent* event)
{
    setCursor(locked ? Qt::ArrowCursor : Qt::SizeVerCursor);
    QWidget::enterEvent(event);
}

void widget_resize_handle::mousePressEvent(QMouseEvent* event)
{
    QWidget* outer = parentWidget();
    if (locked || !outer || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging = true;
    press_y = int(event->globalPosition().y());
    press_height = outer->height();
}

void widget_resize_handle::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* outer = parentWidget();
    if (!dragging || !outer)
        return QWidget::mouseMoveEvent(event);
    const int h = std::clamp(press_height + int(event->globalPosition().y()) - press_y, minimum_height, maximum_height);
    outer->setMinimumHeight(h);
    outer->setMaximumHeight(h);
}

void widget_resize_handle::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget* outer = parentWidget();
    if (!dragging || !outer)
        return QWidget::mouseReleaseEvent(event);
    dragging = false;
    const int h = outer->height();
    outer->setMaximumHeight(QWIDGETSIZE_MAX);
    outer->setMinimumHeight(h);
    emit heightChanged(h);
}
