/*
 * Paints a list row as a card with the icon on the left and the name beside it, and gives rows
 * their height. Sizes and hover colors come from visualizer_geometry, so painting and sizeHint
 * depend on the same set of rules.
 */
#include "CategoryListItemDelegate.h"

#include "visualizer_geometry.h"

#include "vel/ui/palette.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

CategoryListItemDelegate::~CategoryListItemDelegate() = default;

void CategoryListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (!painter)
        return;
    // Paired with restore at the end, so the hints and pen set here do not leak into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QColor background((option.state & QStyle::State_Selected) ? QColor(ui_color::card_selected)
                                                                : QColor(ui_color::card));
    // Applied after the selection color is chosen, so hovering brightens selected and plain rows
    // alike.
    if (option.state & QStyle::State_MouseOver) {
        background.setRgb(visualizer_geometry::brightenChannel(background.red()),
                          visualizer_geometry::brightenChannel(background.green()),
                          visualizer_geometry::brightenChannel(background.blue()), background.alpha());
    }
    const QRect r = option.rect;
    QPainterPath card;
    // Inset by half a pixel per side: a row 200 wide at x = 0 gets a card from 0.5 to 199.5.
    card.addRoundedRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1), 3, 3);
    painter->fillPath(card, background);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        const QPixmap pixmap = icon.pixmap(QSize(72, 48), QIcon::Normal, QIcon::Off);
        painter->drawPixmap(QRect(r.x() + 3, r.y() + visualizer_geometry::categoryIconTop(r.height()), 72, 48), pixmap);
    }
    painter->setPen(option.palette.color(QPalette::Text));
    // Text starts 6 pixels after the icon (3 + 72 + 6 = 81) and ends 4 before the right edge. A
    // row narrower than 85 gets width 0 instead of a negative one.
    painter->drawText(QRect(r.x() + 81, r.y() + 3, qMax(0, r.width() - 85), r.height() - 6),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize CategoryListItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class supplies just the width; the height follows the font.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(),
                 visualizer_geometry::categoryRowHeight(option.fontMetrics.height()));
}
