/*
 * Turns clicks and drags on the tile into signals, callbacks and ratings. A drag sets drag_started
 * before it runs, and the next layer click uses that flag up instead of acting. Star clicks rely
 * on the release position stored by the star row.
 */
#include "widget_thumbnail.h"

#include "thumbnail_button_events.h"
#include "vel/ui/button_dark_flat.h"

#include <QCursor>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

#include <utility>

void widget_thumbnail::on_layer_clicked()
{
    if (drag_started) {
        drag_started = false;
        return;
    }
    if (kind == cloud)
        return;
    if (kind == local && show_upload_arrows && !path.isEmpty() && transfer_arrow_hit_rect().contains(press_pos)) {
        emit upload_requested(this);
        return;
    }
    if (on_click)
        on_click(path);
}

void widget_thumbnail::on_star_clicked()
{
    // The release that made the click tells where the pointer is on the row.
    const std::optional<QPointF> at = std::exchange(star_release_pos, std::nullopt);
    if (!at || !QRectF(star_row->rect()).contains(*at))
        return;
    const double x = at->x();
    // On a row 59 wide, x = 30 gives 3.54 and so three stars; clicking the current rating clears
    // it.
    const int n = int(x / star_row->width() * 5 + 1);
    set_star_rating(n == star_rating ? 0 : n);
}

// The caller owns the result. A missing file gives empty data, not null.
QMimeData* widget_thumbnail::make_drag_data() const
{
    auto* data = new QMimeData;
    if (kind == cloud) {
        data->setData(cloud_asset_mime_type, origin.asset_id.toUtf8());
        data->setText(origin.name);
        return data;
    }
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists() && info.isFile()) {
        const QString absolute = info.absoluteFilePath();
        data->setUrls({QUrl::fromLocalFile(absolute)});
        data->setData(local_asset_mime_type, absolute.toUtf8());
    }
    return data;
}

void widget_thumbnail::start_drag(QMouseEvent* event)
{
    // exec runs an event loop in which the tile may be deleted, so no member may be touched
    // afterwards without asking guard.
    QPointer<widget_thumbnail> guard(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(make_drag_data());
    widget_being_dragged = this;
    if (!image.isNull()) {
        const QPixmap pixmap = QPixmap::fromImage(image.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // A 3000x1500 image becomes 100x50, held at its centre (50, 25).
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    event->accept();
    drag_started = true;
    drag->exec(Qt::CopyAction);
    if (guard)
        widget_being_dragged = nullptr;
}
