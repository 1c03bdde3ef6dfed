/*
 * Turns a left press and release inside the label into one call of onClick, if it is set.
 */
#include "RefPreviewThumbLabel.h"

#include <QMouseEvent>

void RefPreviewThumbLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressedInside = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    QLabel::mousePressEvent(event);
    if (m_pressedInside)
        event->accept(); // so that the release comes here and not to the dialog
}

void RefPreviewThumbLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressedInside && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint()) && onClick;
    m_pressedInside = false;
    // The base handler still runs on this label afterwards, so onClick must not delete it
    // directly.
    if (click)
        onClick();
    QLabel::mouseReleaseEvent(event);
}
