// The round confirm and toggle buttons of the system prompt picker.
#include "SystemPromptWidget.h"

#include "vel/ui/palette.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

SystemPromptWidget::SystemPromptConfirmButton::SystemPromptConfirmButton(QWidget* parent)
    : button_round_quillon(QString(), QString(), parent)
{
}

SystemPromptWidget::SystemPromptConfirmButton::~SystemPromptConfirmButton() = default;

// Draws a check mark from fractions of the content rectangle, so it scales with the button. In a
// 100 by 100 rectangle at the origin the strokes run from (28, 55) to (44, 70) and on to (72, 36).
bool SystemPromptWidget::SystemPromptConfirmButton::paint_content(QPainter& painter, const QRect& content)
{
    const double x = content.x(), y = content.y(), w = content.width(), h = content.height();
    QPen pen(QColor(ui_color::white), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF corner(x + 0.44 * w, y + 0.70 * h);
    painter.drawLine(QPointF(x + 0.28 * w, y + 0.55 * h), corner);
    painter.drawLine(corner, QPointF(x + 0.72 * w, y + 0.36 * h));
    return true;
}

SystemPromptWidget::SystemPromptToggleButton::SystemPromptToggleButton(QWidget* parent)
    : button_round_quillon(QString(), QStringLiteral(":/images/icon_plus.png"), parent),
      m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(100);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The animation only produces angles; each step is passed on to the icon here.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setIconRotation(value.toDouble()); });
    // The translation context is spelled out, so translations of these tooltips must be listed
    // under that name.
    setToolTip(QCoreApplication::translate("button_round_quillon", "Create system prompt"));
}

SystemPromptWidget::SystemPromptToggleButton::~SystemPromptToggleButton() = default;

void SystemPromptWidget::SystemPromptToggleButton::animateTo(double degrees)
{
    m_animation->stop();
    // Starting from the current angle avoids a jump when the direction changes midway: closing at
    // 20 degrees runs from 20 to 0, still within the full duration.
    m_animation->setStartValue(iconRotation());
    m_animation->setEndValue(degrees);
    m_animation->start();
}

void SystemPromptWidget::SystemPromptToggleButton::setOpen()
{
    // A repeated call must not restart the animation.
    if (m_open)
        return;
    m_open = true;
    // A plus turned by 45 degrees reads as a cross, the sign for closing.
    animateTo(45.0);
    setToolTip(QCoreApplication::translate("button_round_quillon", "Close system prompt editor"));
}

void SystemPromptWidget::SystemPromptToggleButton::setClosed()
{
    if (!m_open)
        return;
    m_open = false;
    // Turns the cross back into a plus.
    animateTo(0.0);
    setToolTip(QCoreApplication::translate("button_round_quillon", "Create system prompt"));
}
