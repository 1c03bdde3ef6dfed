/*
 * Paints as an ordinary QLabel until custom_paint is set, then through that callback. The painter
 * lives for one paint event, so the callback must not keep it.
 */
#include "vel/ui/label.h"

#include <QPainter>

namespace vel {

label::label(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setStyleSheet(QStringLiteral("QLabel{background:transparent;}QToolTip{border:1px solid "
                                 "rgb(99,99,99);background-image:none;background:rgb(47,47,47);}"));
}

label::~label() = default;

void label::paintEvent(QPaintEvent* event)
{
    if (!custom_paint) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    custom_paint(painter);
}

} // namespace vel
