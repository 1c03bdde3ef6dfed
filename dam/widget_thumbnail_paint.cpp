/*
 * Paints the tile and works out its format badge. paintEvent draws the selection frame first, then
 * the preview or a placeholder, the badge and last the arrow, so later parts lie on top; an upload
 * ghost stops after its faded preview. The stars are painted separately, through the star row's
 * own paint callback. Badge pictures are built once per text and shared by all tiles through
 * badge_cache.
 */
#include "thumbnail_badge_text.h"
#include "widget_thumbnail.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/palette.h"

#include <QCursor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

QString widget_thumbnail::file_ending() const
{
    if (kind != cloud)
        return thumbnail_badge_text::reduced(QFileInfo(path).suffix());
    // For a cloud asset the chosen rendition comes first, then the suffix of the asset's name,
    // then its MIME type. An asset "photo.tif" with a "jpg" rendition chosen is thus labelled
    // after "jpg".
    if (const auto r = chosen_rendition(); r && !r->extension.isEmpty())
        return thumbnail_badge_text::reduced(r->extension);
    const QString suffix = QFileInfo(origin.name).suffix();
    if (!suffix.isEmpty())
        return thumbnail_badge_text::reduced(suffix);
    return thumbnail_badge_text::reduced(thumbnail_badge_text::from_mime_type(origin.mime_type));
}

QImage widget_thumbnail::badge_for(const QString& text)
{
    // An empty text is stored as a null image, which badge_rect takes as no badge.
    const auto found = badge_cache.constFind(text);
    if (found != badge_cache.constEnd())
        return *found;
    QImage badge;
    if (!icon_image_format.isNull() && !text.isEmpty()) {
        QFont font(QStringLiteral("FreeSans"));
        font.setBold(true);
        font.setPixelSize(13);
        const QFontMetrics metrics(font);
        const int iw = icon_image_format.width();
        const int ih = icon_image_format.height();
        // Width of the left and right caps, which are copied unscaled so that the icon's edges
        // keep their shape.
        const int c = std::min(iw / 2, 4);
        // The icon's width is meant for "JPG": a text 10 pixels wider makes a 40-pixel icon 50
        // wide, a shorter one makes it narrower. The lower limit leaves at least one column
        // between the caps.
        const int w = std::max(iw + metrics.horizontalAdvance(text) - metrics.horizontalAdvance(QStringLiteral("JPG")),
                               2 * c + 1);
        badge = QImage(w, ih, QImage::Format_ARGB32_Premultiplied);
        badge.fill(Qt::transparent);
        QPainter p(&badge);
        p.drawImage(QRect(0, 0, c, ih), icon_image_format, QRect(0, 0, c, ih));
        p.drawImage(QRect(w - c, 0, c, ih), icon_image_format, QRect(iw - c, 0, c, ih));
        // One column next to the left cap is stretched over the whole middle.
        p.drawImage(QRect(c, 0, w - 2 * c, ih), icon_image_format, QRect(c, 0, 1, ih));
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor(25, 25, 25));
        p.drawText(QRect(0, 0, w, ih), Qt::AlignCenter, text);
    }
    badge_cache.insert(text, badge);
    return badge;
}

QRect widget_thumbnail::badge_rect() const
{
    const QImage badge = badge_for(file_ending());
    if (badge.isNull())
        return {};
    const QRect preview = preview_rect();
    const int bw = std::max(1, badge.width() * 3 / 4);
    const int bh = std::max(1, badge.height() * 3 / 4);
    // A third of the badge hangs over the preview's right edge unless the tile ends first. With a
    // badge 30 wide and a preview from 5 to 80, 80 - 20 = 60 is cut back to 85 - 30 = 55.
    int x = std::max(0, std::min(width() - bw, preview.x() + preview.width() - (2 * bw) / 3));
    // Beside a narrow preview a long badge would reach over the download arrow in the lower left
    // and hide what the user clicks: it starts right of the arrow instead.
    if (kind == cloud && has_transfer_arrow())
        x = std::max(x, std::min(width() - bw, transfer_arrow_rect().right() + 1));
    const int y = std::max(0, std::min(preview_height - bh, preview.y() + preview.height() - bh / 2));
    return {x, y, bw, bh};
}

void widget_thumbnail::paint_badge(QPainter& painter) const
{
    const QRect place = badge_rect();
    if (place.isNull())
        return;
    painter.drawImage(place, badge_for(file_ending()));
    if (chosen_rendition()) {
        painter.save();
        painter.setPen(QPen(QColor(ui_color::status_on), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards, so the one-pixel line falls on whole pixels inside the badge.
        painter.drawRoundedRect(QRectF(place).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.restore();
    }
}

void widget_thumbnail::paint_arrow(QPainter& painter) const
{
    const QImage& icon = kind == cloud ? icon_download : icon_upload;
    // The spinner takes the arrow's place during a transfer, and a nearly invisible arrow is not
    // drawn at all.
    if (transfer_active || !has_transfer_arrow() || download_arrow_opacity <= 0.01 || icon.isNull())
        return;
    painter.save();
    painter.setOpacity(std::clamp(download_arrow_opacity, 0.0, 1.0));
    painter.drawImage(transfer_arrow_rect(), icon);
    painter.restore();
}

void widget_thumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool selected = widget_thumbnail_selected == this;
    if (selected || multi_edit_mark) {
        // The pen is centred on the tile's edge and its outer half is clipped, so 4 shows as 2
        // pixels and 2 as 1.
        painter.setPen(QPen(QColor(ui_color::text_dialog), selected ? 4 : 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect());
    }
    const QRect preview = preview_rect();
    if (kind == upload) {
        if (!image.isNull()) {
            QImage shown = image;
            shown.setDevicePixelRatio(2);
            painter.setOpacity(128.0 / 255.0);
            painter.drawImage(preview, shown);
        }
        // The image may have arrived since the transfer began and moved the preview's centre, so
        // the spinner is placed again.
        if (transfer_active)
            sync_download_spinner();
        return;
    }
    if (!image.isNull()) {
        QImage shown = image;
        shown.setDevicePixelRatio(2);
        painter.drawImage(preview, shown);
    } else {
        const QImage& placeholder = load_failed ? icon_no_preview : icon_waiting;
        if (!placeholder.isNull())
            painter.drawImage(preview, placeholder);
    }
    paint_badge(painter);
    if (kind == cloud && transfer_active)
        sync_download_spinner();
    paint_arrow(painter);
}

void widget_thumbnail::paint_stars(QPainter& painter) const
{
    int count = star_rating;
    if (star_row->underMouse()) {
        const double x = star_row->mapFromGlobal(QCursor::pos()).x();
        // Matches the count a click would set: x = 30 on a row 59 wide gives 2.54 + 0.5, rounded
        // to 3. Away from the pointer the stored rating shows.
        count = int(std::lround(x / star_row->width() * 5 + 0.5));
    }
    for (int i = 0; i < 5; ++i) {
        const QImage& star = i < count ? icon_star_highlight : icon_star;
        if (!star.isNull())
            painter.drawImage(star_rating_rect(i), star);
    }
}
