/*
 * Implements a link-like label that underlines itself by swapping its style sheet on enter and
 * leave.
 */
#include "vel/ui/clickable_label.h"

#include <QMouseEvent>

namespace vel {

clickable_label::clickable_label(const QString& text, bool clickable_, QWidget* parent)
    : QLabel(text, parent), clickable(clickable_)
{
    if (clickable) {
        setAttribute(Qt::WA_MouseTracking);
        setCursor(Qt::PointingHandCursor);
    }
    // Installs the full sheet at once, so the tool-tip rules apply before the mouse first enters.
    set_underline(false);
}

clickable_label::~clickable_label() = default;

void clickable_label::set_underline(bool on)
{
    // Each call replaces the whole sheet, so rules set on the label from outside are lost at the
    // next hover.
    setStyleSheet(QStringLiteral("QLabel { text-decoration: %1; }QToolTip { border:1px solid "
                                 "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47); }")
                      .arg(on ? QStringLiteral("underline") : QStringLiteral("none")));
}

// The signal fires on the press, not the release, and does not depend on clickable.
void clickable_label::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void clickable_label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
}

void clickable_label::enterEvent(QEnterEvent* event)
{
    if (clickable)
        set_underline(true);
    QLabel::enterEvent(event);
}

void clickable_label::leaveEvent(QEvent* event)
{
    if (clickable)
        set_underline(false);
    QLabel::leaveEvent(event);
}

} // namespace vel
