/*
 * Places a button inside a larger widget and passes left clicks on the surrounding margin to it.
 * Without a target, events get the normal QWidget handling.
 */
#include "ButtonHitAreaWrapper.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>

ButtonHitAreaWrapper::ButtonHitAreaWrapper(QWidget* parent) : QWidget(parent) {}

void ButtonHitAreaWrapper::setTarget(QWidget* button)
{
    targetButton = button;
    if (!button)
        return;
    button->setParent(this);
    button->move(leftMargin, 0);
    // A 20 by 20 button gives a 30 by 32 area.
    setFixedSize(button->width() + leftMargin + rightMargin, button->height() + bottomMargin);
}

void ButtonHitAreaWrapper::forward(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    // The position is always the centre, because a click in the margin lies outside the button,
    // which would not count it as a hit.
    const QPointF centre(targetButton->width() / 2, targetButton->height() / 2);
    QMouseEvent copy(event->type(), centre, event->globalPosition(), event->button(), event->buttons(),
                     event->modifiers(), QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(targetButton, &copy);
    event->accept();
}

void ButtonHitAreaWrapper::mousePressEvent(QMouseEvent* event)
{
    if (!targetButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    forward(event);
}

void ButtonHitAreaWrapper::mouseReleaseEvent(QMouseEvent* event)
{
    if (!targetButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    forward(event);
}
