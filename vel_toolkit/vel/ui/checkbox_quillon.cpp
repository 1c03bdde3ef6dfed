/*
 * Tints both indicator images once at construction and paints the one for the current state over a
 * blank indicator.
 */
#include "vel/ui/checkbox_quillon.h"

#include "vel/ui/tinted_icons.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

checkbox_quillon::checkbox_quillon(const QString& text, QWidget* parent, bool checked, ui_color::rgb tint)
    : vel::checkbox(text, parent, checked),
      checked_image(vel::tint_image(QStringLiteral(":/images/checkbox_checked.png"), tint)),
      unchecked_image(vel::tint_image(QStringLiteral(":/images/checkbox_unchecked.png"), tint))
{
    // This replaces the sheet set by the base constructor, whose own indicator images would
    // otherwise be drawn underneath.
    setStyleSheet(vel::checkbox_style_sheet(tint));
}

checkbox_quillon::~checkbox_quillon() = default;

void checkbox_quillon::paintEvent(QPaintEvent* event)
{
    // The base draws the text first, and the picture then goes into the rectangle the style
    // reserves for the indicator.
    vel::checkbox::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(indicator, isChecked() ? checked_image : unchecked_image);
}
