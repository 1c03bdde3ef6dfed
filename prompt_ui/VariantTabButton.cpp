/*
 * Lets the style draw the button without text or icon, then paints the label itself in a fixed
 * palette colour and, if marked, a diagonal stroke over it.
 */
#include "VariantTabButton.h"

#include "vel/ui/palette.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vel {

VariantTabButton::VariantTabButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {}

void VariantTabButton::setStrikeMark(bool on)
{
    strike = on;
}

void VariantTabButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font());
    painter.setPen(QColor(ui_color::text));
    painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, text());
    if (!strike)
        return;
    // The stroke is sized by an "M", whatever the label says. For a button of 40 x 24 and an "M"
    // of 10 x 9, left is 14 and top is 7, so it rises from (16, 14) to (21, 8).
    const QRect m = QFontMetrics(font()).boundingRect(QStringLiteral("M"));
    const int w = m.width();
    const int h = m.height();
    const int left = (width() - 1) / 2 - w / 2;
    const int top = (height() - 1) / 2 - h / 2;
    painter.setPen(QPen(QColor(ui_color::error), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPoint(left + 2, top + h - 2), QPoint(left + w - 3, top + 1));
}

} // namespace vel
