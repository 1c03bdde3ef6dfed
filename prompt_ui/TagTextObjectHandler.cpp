/*
 * Gives a document layout the size of a tag and paints it. Both take the text and font from the
 * tag's character format, so the measured width matches what is drawn, and the handler keeps no
 * state of its own.
 */
#include "TagTextObjectHandler.h"

#include "TaggableTextEdit.h"

#include "vel/ui/palette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vel {

namespace {

QString tagText(const QTextFormat& format)
{
    return format.property(TaggableTextEdit::TagTextProperty).toString();
}

QFont tagFont(const QTextFormat& format)
{
    return format.isCharFormat() ? format.toCharFormat().font() : QFont();
}

} // namespace

TagTextObjectHandler::TagTextObjectHandler(QObject* parent) : QObject(parent) {}

QSizeF TagTextObjectHandler::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const QFontMetricsF metrics(tagFont(format));
    return QSizeF(metrics.horizontalAdvance(tagText(format)), metrics.height());
}

void TagTextObjectHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                      const QTextFormat& format)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The palette colour is only a fallback for formats that carry no foreground of their own.
    QColor colour = QColor(ui_color::text_tag);
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        colour = format.foreground().color();
    painter->setPen(colour);
    painter->setFont(tagFont(format));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, tagText(format));
    painter->restore();
}

} // namespace vel
