/*
 * Downloads cloud assets for the main view, the workspace or a reference slot. start_transfer
 * turns a tile into a transfer record kept under its download handle; the handle's final signal
 * takes the record out again, and deliver passes the bytes on by a signal that depends on the
 * target. A failure that looks like an authorisation problem goes to begin_url_refresh, unless the
 * transfer is itself a retry. The tile's fetch_busy flag bars a second fetch of the same tile, and
 * times from main_view_clock show when a result comes too late.
 */
#include "nexo_asset_fetch.h"

#include "main_view_clock.h"
#include "nexo_asset_identity.h"
#include "nexo_box.h"
#include "connector/nexo_client.h"
#include "nexo_file_bar.h"
#include "connector/nexo_handle.h"
#include "nexo_store.h"
#include "prompt_ui/widget_reference.h"
#include "widget_thumbnail.h"

#include <QFileInfo>
#include <QWidget>

namespace {

// An expired or unauthorised download address: worth one fresh URL.
bool is_auth_like(const vel::nexo::handle* h)
{
    // The status alone is not enough, since the cause may show only in the code or text: "OAuth
    // token expired" matches with status 0 too.
    return h->http_status == 401 || h->http_status == 403
        || h->error_code.toLower().contains(QLatin1String("access-token"))
        || h->error_message.toLower().contains(QLatin1String("authentication"))
        || h->error_message.toLower().contains(QLatin1String("oauth"));
}

} // namespace

nexo_asset_fetch::nexo_asset_fetch(vel::nexo::client* c, nexo_store* s, QObject* parent)
    : QObject(parent), client(c), store(s)
{
}

nexo_asset_fetch::~nexo_asset_fetch()
{
    // No handle may call back once teardown has begun, as the slots use members that are about to
    // go.
    for (auto it = transfers.begin(); it != transfers.end(); ++it)
        if (it.key())
            disconnect(it.key(), nullptr, this, nullptr);
    if (lookup)
        disconnect(lookup, nullptr, this, nullptr);
    disconnect(watch_listing);
    disconnect(watch_error);
    disconnect(watch_status);
}

void nexo_asset_fetch::set_main_view_clock(main_view_clock* c)
{
    clock = c;
}

void nexo_asset_fetch::set_bar(nexo_file_bar* b)
{
    bar = b;
}

bool nexo_asset_fetch::start_for_main_view(widget_thumbnail* tile)
{
    const QString rendition = tile ? tile->chosen_rendition_id : QString();
    return start_transfer(tile, nullptr, true, false, false, rendition);
}

bool nexo_asset_fetch::start_for_workspace(widget_thumbnail* tile, bool replace_existing)
{
    const QString rendition = tile ? tile->chosen_rendition_id : QString();
    return start_transfer(tile, nullptr, false, false, replace_existing, rendition);
}

bool nexo_asset_fetch::start_for_reference(widget_thumbnail* tile, widget_reference* slot)
{
    const QString rendition = tile ? tile->chosen_rendition_id : QString();
    return start_transfer(tile, slot, false, false, false, rendition);
}

bool nexo_asset_fetch::is_busy() const
{
    return !transfers.isEmpty() || refresh_busy;
}

bool nexo_asset_fetch::start_transfer(widget_thumbnail* tile, widget_reference* slot, bool to_view, bool retry,
                                      bool replace_existing, const QString& rendition_id)
{
    if (!tile || tile->kind != widget_thumbnail::cloud || tile->origin.asset_id.isEmpty())
        return false;
    // A new fetch takes the place of a running URL refresh, whose view wait ends here. A retry
    // leaves the refresh alone.
    if (!retry && refresh_busy) {
        stop_url_refresh();
        emit view_wait_finished(false);
    }
    if (tile->fetch_busy)
        return false;
    // Built only after the refusals above, because make_job can move the view clock and so make
    // earlier view transfers stale.
    transfer t = make_job(tile, slot, to_view, retry, replace_existing, rendition_id);
    if (t.asset.download_url.isEmpty()) {
        tell(tr("This asset has no download URL."));
        return false;
    }
    tile->fetch_busy = true;
    tile->set_transfer_active(true);
    QPointer<vel::nexo::handle> h = client ? client->download(t.connection_id, t.asset) : nullptr;
    if (!h) {
        end_tile_fetch(tile);
        return false;
    }
    // Stored before the signals are connected, since the slots ignore a handle that is not in the
    // map.
    transfers.insert(h.data(), t);
    connect(h, &vel::nexo::handle::progress, this, &nexo_asset_fetch::on_progress);
    connect(h, &vel::nexo::handle::succeeded, this, &nexo_asset_fetch::on_succeeded);
    connect(h, &vel::nexo::handle::failed, this, &nexo_asset_fetch::on_failed);
    connect(h, &vel::nexo::handle::cancelled, this, &nexo_asset_fetch::on_cancelled);
    return true;
}

nexo_asset_fetch::transfer nexo_asset_fetch::make_job(widget_thumbnail* tile, widget_reference* slot, bool to_view,
                                                      bool retry, bool replace_existing,
                                                      const QString& rendition_id) const
{
    transfer t;
    t.connection_id = tile->origin.connection_id;
    t.asset = nexo_asset::asset_from(tile->origin);
    if (!rendition_id.isEmpty()) {
        // Cleared first, so that an unknown rendition id leaves no URL, which start_transfer
        // reports, instead of quietly fetching the original.
        t.asset.download_url.clear();
        for (const thumbnail_origin::rendition_entry& r : tile->origin.renditions) {
            if (r.id != rendition_id)
                continue;
            t.asset.download_url = r.url;
            // "photo.final.tif" with extension "jpg" becomes "photo.final.jpg".
            if (!r.extension.isEmpty())
                t.asset.name = QFileInfo(t.asset.name).completeBaseName() + QLatin1Char('.') + r.extension;
        }
        t.rendition_id = rendition_id;
    }
    t.to_view = to_view;
    // to_view wins over a slot. Whatever is not for a reference counts as a view change, workspace
    // files included.
    t.to_reference = slot && !to_view;
    t.changes_view = !t.to_reference;
    t.is_retry = retry;
    t.replace_existing = replace_existing;
    t.thumb = tile;
    t.slot = slot;
    // Each new view transfer outdates the ones before it: A from 12:00:00 is stale once B notes
    // 12:00:01, while B equals the last change and is not.
    if (t.changes_view && clock)
        t.view_time = clock->note_change();
    return t;
}

bool nexo_asset_fetch::view_is_stale(const transfer& t) const
{
    // Reference transfers and those started without a clock are never stale.
    return t.changes_view && clock && clock->is_stale(t.view_time);
}

void nexo_asset_fetch::end_tile_fetch(widget_thumbnail* tile)
{
    // The tile may be gone by the time its transfer ends.
    if (!tile)
        return;
    tile->fetch_busy = false;
    tile->set_transfer_active(false);
}

void nexo_asset_fetch::end_view_wait(bool to_view)
{
    if (to_view)
        emit view_wait_finished(false);
}

void nexo_asset_fetch::tell(const QString& text)
{
    nexo_box::show(qobject_cast<QWidget*>(parent()), QMessageBox::Information, tr("Nexo"), text);
}

void nexo_asset_fetch::on_progress(vel::nexo::handle* h, qint64 received, qint64 total)
{
    const auto it = transfers.constFind(h);
    if (it != transfers.constEnd() && it->thumb)
        it->thumb->set_transfer_progress(received, total);
}

void nexo_asset_fetch::on_succeeded(vel::nexo::handle* h)
{
    if (!transfers.contains(h)) {
        h->deleteLater();
        return;
    }
    // The record leaves the map and the tile is freed before delivery, so that a receiver may
    // start the next fetch of the same tile.
    const transfer t = transfers.take(h);
    end_tile_fetch(t.thumb);
    deliver(t, h);
    h->deleteLater();
}

void nexo_asset_fetch::on_cancelled(vel::nexo::handle* h)
{
    if (!transfers.contains(h)) {
        h->deleteLater();
        return;
    }
    const transfer t = transfers.take(h);
    end_tile_fetch(t.thumb);
    end_view_wait(t.to_view);
    h->deleteLater();
}

void nexo_asset_fetch::on_failed(vel::nexo::handle* h)
{
    if (!transfers.contains(h)) {
        h->deleteLater();
        return;
    }
    const transfer t = transfers.take(h);
    // The view has changed since the start, so the failure is not reported to the user.
    if (view_is_stale(t)) {
        end_tile_fetch(t.thumb);
        end_view_wait(t.to_view);
    } else if (is_auth_like(h)) {
        if (store)
            store->append_log(QStringLiteral("Download failed: HTTP %1 code=%2 text=%3")
                                  .arg(QString::number(h->http_status), h->error_code, h->error_message));
        // When begin_url_refresh takes over, the tile stays busy and the view wait stays open. A
        // retry asks for no further refresh, which keeps this from looping.
        if (t.is_retry || !begin_url_refresh(t)) {
            end_tile_fetch(t.thumb);
            if (t.is_retry)
                tell(tr("The file could not be downloaded."));
            end_view_wait(t.to_view);
        }
    } else {
        end_tile_fetch(t.thumb);
        tell(tr("Download failed: %1").arg(h->error_message));
        end_view_wait(t.to_view);
    }
    h->deleteLater();
}

void nexo_asset_fetch::deliver(const transfer& t, vel::nexo::handle* h)
{
    const bool stale = view_is_stale(t);
    // Late bytes must not replace a newer main view, so they are dropped; late workspace bytes
    // still go out below, marked as stale.
    if (stale && t.to_view) {
        emit view_wait_finished(false);
        return;
    }
    QByteArray bytes = h->data.value_or(QByteArray());
    h->data.reset();
    if (bytes.isEmpty()) {
        if (!stale)
            tell(tr("Download returned an empty file."));
        end_view_wait(t.to_view);
        return;
    }
    const QString display_name = nexo_asset::display_name(t.asset.name, t.asset.id);
    if (t.to_view) {
        emit view_bytes_ready(t.connection_id, bytes, display_name, t.thumb.data());
    } else if (t.to_reference) {
        emit reference_bytes_ready(t.slot.data(), bytes, display_name);
    } else {
        const QString file_name = nexo_asset::workspace_file_name(t.asset);
        const QString crumb = t.asset.name.isEmpty() ? file_name : t.asset.name;
        emit workspace_bytes_ready(t.connection_id, bytes, file_name, crumb, stale, t.replace_existing);
    }
}

void nexo_asset_fetch::observe_refresh_thumb_created(widget_thumbnail* tile)
{
    // A tile created for the same asset during the refresh becomes refresh_thumb and is marked
    // busy. Connection and asset id must both match.
    if (!refresh_busy || !tile || tile->origin.connection_id != refresh_connection_id
        || tile->origin.asset_id != refresh_asset_id)
        return;
    refresh_thumb = tile;
    tile->fetch_busy = true;
    tile->set_transfer_active(true);
    refresh_thumb_seen = true;
}

void nexo_asset_fetch::observe_refresh_thumb_updated(widget_thumbnail* tile)
{
    // Notes only that the asset turned up; unlike a created tile, an updated one does not become
    // refresh_thumb.
    if (refresh_busy && tile && tile->origin.connection_id == refresh_connection_id
        && tile->origin.asset_id == refresh_asset_id)
        refresh_thumb_seen = true;
}

void nexo_asset_fetch::detach_thumb(widget_thumbnail* tile)
{
    // Only the tile that the refresh points to is let go; detaching another one changes nothing.
    if (tile && refresh_thumb == tile)
        refresh_thumb = nullptr;
}
