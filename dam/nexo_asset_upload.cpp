/*
 * Takes files and images in from the asset bar and turns them into upload requests. Drag events
 * arrive in eventFilter, which checks them with is_acceptable_drop and passes them to
 * accept_local_drag, leave_drag or drop_file. drop_file only collects a path or an image;
 * take_drop continues on a later turn of the event loop. Drops and the tiles' own requests meet in
 * request_upload. drag_active spans one drag, so that the refusal is worked out once and not on
 * every move.
 */
#include "nexo_asset_upload.h"

#include "connector/nexo_client.h"
#include "prompts/TempImageFiles.h"
#include "nexo_file_bar.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "prompt_ui/widget_reference.h"
#include "widget_thumbnail.h"

#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

nexo_asset_upload::nexo_asset_upload(vel::nexo::client* client_in, nexo_store* store_in, nexo_file_bar* bar_in,
                                     QObject* parent)
    : QObject(parent), client(client_in), store(store_in), bar(bar_in),
      preview_loader(std::make_unique<vel::background_image_loader_freeimage>(0))
{
    // Queued, so the slot runs from this object's event loop and not inside the loader's emit.
    connect(preview_loader.get(), &vel::background_image_loader_freeimage::signal_image_loaded, this,
            &nexo_asset_upload::on_local_thumb_loaded, Qt::QueuedConnection);
    if (client)
        connect(client, &vel::nexo::client::session_state_changed, this, &nexo_asset_upload::prune_sessions);
    if (store) {
        connect(store, &nexo_store::browse_result, this, &nexo_asset_upload::on_browse);
        connect(store, &nexo_store::loading_more_changed, this, &nexo_asset_upload::on_loading_more);
        connect(store, &nexo_store::cloud_error_occurred, this, &nexo_asset_upload::on_cloud_error);
    }
    if (bar) {
        bar->setAcceptDrops(true);
        bar->installEventFilter(this);
        // Drops on any child would stop there; all of them must reach the bar.
        for (QWidget* w : bar->findChildren<QWidget*>())
            w->setAcceptDrops(false);
    }
}

nexo_asset_upload::~nexo_asset_upload()
{
    // Set first, because eventFilter and take_drop turn back on it.
    destroying = true;
    if (helper_run) {
        // Disconnected before the cancel, so the helper's closing signals cannot reach an object
        // that is half destroyed.
        helper_run->disconnect(this);
        helper_run->cancel();
    }
}

void nexo_asset_upload::upload_file(const widget_thumbnail* tile)
{
    if (!tile || tile->kind == widget_thumbnail::cloud || tile->path.isEmpty())
        return;
    // The file may have gone since the tile was made; folders are turned away here too.
    if (!QFileInfo(tile->path).isFile())
        return;
    request_upload(tile->path, tile, false);
}

bool nexo_asset_upload::is_busy() const
{
    // Drops still held in waiting for the folder listing do not count; they become jobs once
    // queued.
    return phase != idle || !queue.isEmpty() || (helper_run && helper_run->is_running());
}

nexo_asset_upload::connection_credentials nexo_asset_upload::credentials_for(const QString& connection_id) const
{
    connection_credentials c;
    if (!client || connection_id.isEmpty())
        return c;
    const QUrl url(client->base_url().trimmed());
    // A base URL without scheme or host leaves server empty, while the provider and tokens are
    // still filled in.
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        // QUrl::host drops the brackets of an IPv6 address; the helper needs them back.
        QString host = url.host(QUrl::FullyDecoded);
        if (host.contains(QLatin1Char(':')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        c.server = url.scheme() + QLatin1String("://") + host;
        // port() is -1 when the URL names none, and nothing is added then. A base URL with port
        // 8443 and a path keeps ":8443" and loses the path.
        if (url.port() > 0)
            c.server += QLatin1Char(':') + QString::number(url.port());
    }
    c.provider_id = client->get_connection_provider_id(connection_id);
    c.nexo_token = client->get_nexo_access_token();
    c.provider_token = client->get_connection_access_token(connection_id);
    return c;
}

QString nexo_asset_upload::provider_of(const QString& connection_id) const
{
    const QString id = credentials_for(connection_id).provider_id;
    // The fallback is the provider open in the store, whatever connection was asked for.
    if (!id.isEmpty() || !store)
        return id;
    return store->open_provider_id();
}

QString nexo_asset_upload::dropped_local_file(const QMimeData* data, bool own_drag)
{
    if (!data)
        return QString();
    QString path;
    // Only our own tiles' drags may name a file this way; another program's data goes by its URLs.
    if (own_drag && data->hasFormat(widget_thumbnail::local_asset_mime_type)) {
        path = QString::fromUtf8(data->data(widget_thumbnail::local_asset_mime_type));
    } else if (data->hasUrls()) {
        // Only the first URL counts: of three files dropped together, one is uploaded.
        const QUrl first = data->urls().constFirst();
        if (first.isLocalFile())
            path = first.toLocalFile();
    }
    if (path.isEmpty())
        return QString();
    // A folder or a vanished file gives an empty result, the same as no path at all.
    const QFileInfo info(path);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

bool nexo_asset_upload::is_acceptable_drop(const QMimeData* data, bool own_drag)
{
    if (!data)
        return false;
    if (!dropped_local_file(data, own_drag).isEmpty())
        return true;
    if (!data->hasImage())
        return false;
    // An image that comes with a web address is taken as an image. If the first URL is local, it
    // was already found not to be a file, a folder for instance, and the drop is refused.
    return !data->hasUrls() || !data->urls().constFirst().isLocalFile();
}

bool nexo_asset_upload::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only drag events look at the bar: the others also come while it is being destroyed.
    const bool drag_event = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave
                            || type == QEvent::Drop;
    if (!drag_event || destroying || !bar || watched != bar.data())
        return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!is_acceptable_drop(e->mimeData(), e->source() != nullptr))
            break;
        accept_local_drag(e);
        return true;
    }
    case QEvent::DragLeave:
        if (!drag_active)
            break;
        leave_drag();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!is_acceptable_drop(e->mimeData(), e->source() != nullptr))
            break;
        drop_file(e);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void nexo_asset_upload::accept_local_drag(QDragMoveEvent* event)
{
    // Worked out at the first event of a drag and kept for the rest of it. A refused drag is still
    // accepted below, so its drop reaches drop_file; only the drop position is not tracked.
    if (!drag_active)
        drag_refused = !refusal().isEmpty();
    drag_active = true;
    bar->open_if_collapsed();
    if (!drag_refused)
        drop_index = bar->drop_index(event->position().toPoint());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void nexo_asset_upload::leave_drag()
{
    // With the cursor still inside the bar the drag has not really left, and ending it would work
    // out the refusal again at the next event.
    if (bar && bar->rect().contains(bar->mapFromGlobal(QCursor::pos())))
        return;
    drag_active = false;
}

void nexo_asset_upload::drop_file(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QString path = dropped_local_file(data, event->source() != nullptr);
    QImage image;
    if (path.isEmpty() && data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    // Reset before the early return, so the next drag starts afresh even when this drop brought
    // nothing usable.
    drag_active = false;
    if (path.isEmpty() && image.isNull())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Images have no file name of their own, so the name is asked for; a drag from a reference
    // widget asks as well. The flag is read now, while the drop is being handled.
    const bool ask_name = path.isEmpty() || widget_reference::widget_being_dragged;
    // Dialogs must not run inside the platform's drag-and-drop handling.
    QTimer::singleShot(0, this, [this, path, image, ask_name] { take_drop(path, image, ask_name); });
}

void nexo_asset_upload::take_drop(const QString& path, const QImage& image, bool ask_name)
{
    if (destroying)
        return;
    if (!path.isEmpty()) {
        request_upload(path, nullptr, ask_name);
        return;
    }
    const QString temp = vel::writeTempPng(image);
    if (temp.isEmpty()) {
        warn(tr("Upload"), tr("The file could not be uploaded."));
        return;
    }
    // Entered before the request, so the set already tells this file from the user's own when
    // request_upload runs.
    temp_files.insert(temp);
    request_upload(temp, nullptr, true);
}
