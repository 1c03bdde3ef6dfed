#include "widget_thumbnail.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>

QPointer<widget_thumbnail> widget_thumbnail::widget_thumbnail_selected;
QPointer<widget_thumbnail> widget_thumbnail::widget_thumbnail_newest_selected;
QPointer<widget_thumbnail> widget_thumbnail::widget_being_dragged;
bool widget_thumbnail::show_download_arrows = true;
bool widget_thumbnail::show_upload_arrows = true;
bool widget_thumbnail::transfer_arrows_on_hover = false;

namespace {
constexpr int tile_width = 85;
constexpr int tile_height = 81;
constexpr int preview_height = 60;
} // namespace

widget_thumbnail::widget_thumbnail(const QString& path_or_label, QWidget* parent)
    : QPushButton(parent), path(path_or_label)
{
    setFixedSize(tile_width, tile_height);
    setToolTip(tr("Load %1").arg(path_or_label));
    setFlat(true);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
    setMouseTracking(true);
    connect(this, &QPushButton::clicked, this, [this] {
        if (on_click && kind != cloud)
            on_click(path);
    });
    set_download_arrow_at_rest();
}

widget_thumbnail::~widget_thumbnail() = default;

void widget_thumbnail::set_entry_kind(entry_kind value)
{
    if (kind == value)
        return;
    kind = value;
    if (kind == upload)
        setToolTip(QString());
    update();
}

void widget_thumbnail::set_download_arrow_at_rest()
{
    if (kind == upload || transfer_active)
        return;
    download_arrow_opacity = transfer_arrows_on_hover ? 0.0 : 0.42;
    update();
}

void widget_thumbnail::set_transfer_active(bool on)
{
    if (transfer_active == on)
        return;
    transfer_active = on;
    transfer_progress = -1.0;
    update();
}

void widget_thumbnail::set_transfer_progress(qint64 received, qint64 total)
{
    if (!transfer_active)
        return;
    transfer_progress = total < 1 ? -1.0 : std::clamp(double(received) / double(total), 0.0, 1.0);
    update();
}

void widget_thumbnail::set_chosen_rendition(const QString& id)
{
    if (chosen_rendition_id == id)
        return;
    chosen_rendition_id = id;
    update();
}

std::optional<thumbnail_origin::rendition_entry> widget_thumbnail::chosen_rendition() const
{
    if (chosen_rendition_id.isEmpty())
        return std::nullopt;
    for (const thumbnail_origin::rendition_entry& r : origin.renditions)
        if (r.id == chosen_rendition_id)
            return r;
    return std::nullopt;
}

QRect widget_thumbnail::preview_rect() const
{
    const QSize source = image.isNull() ? QSize(145, 96) : image.size();
    if (source.width() < 1 || source.height() < 1)
        return {};
    const double a = double(source.width()) / source.height();
    const int w = a > 1.5 ? 75 : int(a * 50);
    const int h = a > 1.5 ? int(75 / a) : 50;
    return {(width() - w) / 2, (preview_height - h) / 2, w, h};
}

void widget_thumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect preview = preview_rect();
    if (!image.isNull())
        painter.drawImage(preview, image);
    else
        painter.fillRect(preview, load_failed ? QColor(70, 40, 40) : QColor(55, 55, 55));
    if (widget_thumbnail_selected == this) {
        painter.setPen(QPen(QColor(230, 230, 230), 2));
        painter.drawRect(preview.adjusted(-2, -2, 2, 2));
    }
    if (multi_edit_mark) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 150, 255));
        painter.drawEllipse(QRect(preview.right() - 12, preview.top() + 2, 10, 10));
    }
    if (kind == local) {
        painter.setPen(QColor(200, 200, 200));
        const QString stars = QString(star_rating, QChar(0x2605)) + QString(5 - qBound(0, star_rating, 5), QChar(0x2606));
        painter.drawText(QRect(0, preview_height + 3, width(), 15), Qt::AlignCenter, stars.left(5));
    }
}

void widget_thumbnail::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    emit hover_entered(this);
}

void widget_thumbnail::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    emit hover_left(this);
}
