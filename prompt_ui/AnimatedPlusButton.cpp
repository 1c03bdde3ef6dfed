/*
 * Turns the icon by 45 degrees and back through the inherited iconRotation property, with m_cancel
 * making repeated calls do nothing.
 */
#include "AnimatedPlusButton.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

AnimatedPlusButton::AnimatedPlusButton(QWidget* parent)
    : button_round_quillon(QString(), QStringLiteral(":/images/icon_plus.png"), parent)
{
    m_animation = new QPropertyAnimation(this, "iconRotation", this);
    m_animation->setDuration(100);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
}

void AnimatedPlusButton::animateTo(double degrees)
{
    // Starting at the current angle, perhaps 20 degrees when a turn is interrupted, keeps the icon
    // from jumping.
    m_animation->stop();
    m_animation->setStartValue(iconRotation());
    m_animation->setEndValue(degrees);
    m_animation->start();
}

void AnimatedPlusButton::animateToCancel()
{
    if (m_cancel)
        return;
    m_cancel = true;
    animateTo(45.0);
    setToolTip(tr("Cancel creating new category"));
}

void AnimatedPlusButton::animateToPlus()
{
    if (!m_cancel)
        return;
    m_cancel = false;
    animateTo(0.0);
    setToolTip(tr("Create new category"));
}
