// Renewing an expired download address: read the asset again, else re-read the listing, then
// one more try with the fresh URL.
#include "nexo_asset_fetch.h"

#include "nexo_asset_identity.h"
#include "connector/nexo_client.h"
#include "nexo_file_bar.h"
#include "connector/nexo_handle.h"
#include "nexo_store.h"
#include "prompt_ui/widget_reference.h"
#include "widget_thumbnail.h"

// Copies what the retry needs out of the transfer, then asks for the asset by id. Past the first
// check the result is true on every path, because even a re-read that cannot start ends in
// fail_url_refresh, which answers the download itself.
bool nexo_asset_fetch::begin_url_refresh(const transfer& t)
{
    if (!store || !client || t.connection_id.isEmpty() || t.asset.id.isEmpty())
        return false;
    // Must come before the fields are filled: it clears them all, and it also drops the lookup and
    // watches of an earlier renewal.
    stop_url_refresh();
    refresh_busy = true;
    refresh_to_view = t.to_view;
    refresh_replace_existing = t.replace_existing;
    refresh_connection_id = t.connection_id;
    refresh_asset_id = t.asset.id;
    refresh_rendition_id = t.rendition_id;
    refresh_slot = t.slot;
    refresh_thumb = t.thumb;
    refresh_thumb_seen = false;
    if (refresh_thumb) {
        // Ends the failed download's state on the tile, then marks it busy again so that it stays
        // busy throughout the renewal.
        end_tile_fetch(refresh_thumb);
        refresh_thumb->fetch_busy = true;
        refresh_thumb->set_transfer_active(true);
    }
    if (bar)
        bar->set_connection_refresh(true);
    lookup = client->get_asset(refresh_connection_id, refresh_asset_id);
    if (!lookup)
        return reread_for_url_refresh();
    connect(lookup, &vel::nexo::handle::succeeded, this, &nexo_asset_fetch::on_lookup_succeeded);
    connect(lookup, &vel::nexo::handle::failed, this, &nexo_asset_fetch::on_lookup_ended);
    connect(lookup, &vel::nexo::handle::cancelled, this, &nexo_asset_fetch::on_lookup_ended);
    return true;
}

void nexo_asset_fetch::on_lookup_succeeded(vel::nexo::handle* h)
{
    h->deleteLater();
    // A handle that is no longer the current lookup belongs to a replaced renewal and must not
    // touch the present one.
    if (h != lookup || !refresh_busy)
        return;
    lookup = nullptr;
    if (!h->asset) {
        reread_for_url_refresh();
        return;
    }
    // This refers into the handle, which stays alive here because deleteLater acts only after
    // control is back in the event loop.
    const vel::nexo::asset& fresh = *h->asset;
    bool usable = !fresh.download_url.isEmpty();
    // A chosen rendition decides alone. If it is gone, disabled or without a URL, the listing is
    // read again even when the asset's own download_url is filled.
    if (!refresh_rendition_id.isEmpty()) {
        usable = false;
        for (const vel::nexo::rendition& r : fresh.renditions)
            if (r.id == refresh_rendition_id)
                usable = !r.disabled && !r.url.isEmpty();
    }
    if (usable)
        retry_with_fresh_url(fresh);
    else
        reread_for_url_refresh();
}

// Failure and cancellation are treated alike: both move on to the listing.
void nexo_asset_fetch::on_lookup_ended(vel::nexo::handle* h)
{
    h->deleteLater();
    if (h != lookup || !refresh_busy)
        return;
    lookup = nullptr;
    reread_for_url_refresh();
}

void nexo_asset_fetch::retry_with_fresh_url(const vel::nexo::asset& fresh)
{
    widget_thumbnail* tile = refresh_thumb ? refresh_thumb.data() : bar_thumb(refresh_connection_id, refresh_asset_id);
    if (!tile) {
        fail_url_refresh(true);
        return;
    }
    // Only the addresses are renewed; name, version and the other origin fields stay as they were.
    // Going through origin_from keeps unusable renditions out of the tile.
    tile->origin.download_url = fresh.download_url;
    tile->origin.renditions = nexo_asset::origin_from(refresh_connection_id, fresh).renditions;
    retry_from_refresh(tile);
}

void nexo_asset_fetch::retry_from_refresh(widget_thumbnail* tile)
{
    // These copies are needed because stop_url_refresh clears the fields before start_transfer
    // gets them.
    const QPointer<widget_reference> slot = refresh_slot;
    const bool to_view = refresh_to_view;
    const bool replace = refresh_replace_existing;
    const QString rendition = refresh_rendition_id;
    stop_url_refresh();
    // If no transfer starts, none of its handlers will run, so the wait for the view has to end
    // here.
    if (!start_transfer(tile, slot, to_view, true, replace, rendition))
        end_view_wait(to_view);
}

bool nexo_asset_fetch::reread_for_url_refresh()
{
    if (store && store->refresh_shown_assets()) {
        arm_refresh_watch();
        return true;
    }
    return fail_url_refresh(true);
}

void nexo_asset_fetch::arm_refresh_watch()
{
    if (!store)
        return;
    // Dropping the old connections first keeps a repeated call from handling each store signal
    // twice.
    disconnect(watch_listing);
    disconnect(watch_status);
    disconnect(watch_error);
    watch_listing = connect(store, &nexo_store::browse_result, this, [this] { consider_retry(); });
    watch_status = connect(store, &nexo_store::status_changed, this, [this] { consider_retry(); });
    watch_error = connect(store, &nexo_store::cloud_error_occurred, this,
                          [this](nexo_store::cloud_error e) { on_refresh_error(int(e)); });
}

// Runs on each listing result and status change and picks one of three ways: retry with a tile
// that has been seen, wait on, or give up.
void nexo_asset_fetch::consider_retry()
{
    if (!refresh_busy || !store || !bar)
        return;
    if (widget_thumbnail* tile = bar_thumb(refresh_connection_id, refresh_asset_id); tile && refresh_thumb_seen) {
        retry_from_refresh(tile);
        return;
    }
    // While pages are still loading the asset may yet appear. After that a missing tile counts as
    // failure only once the listing is final, so a partial listing of 50 out of 200 assets keeps
    // the renewal waiting.
    const auto listing = store->status().listing_state;
    if (listing == nexo_store::screen::listing::loading || listing == nexo_store::screen::listing::loading_more)
        return;
    if (store->is_shown_listing_final())
        fail_url_refresh(true);
}

void nexo_asset_fetch::on_refresh_error(int error)
{
    if (!refresh_busy)
        return;
    // Errors other than these three leave the renewal waiting. The first two end it without a
    // message; a failed connection gets the message only if there is no store or its pending
    // recent folder names no provider.
    switch (nexo_store::cloud_error(error)) {
    case nexo_store::cloud_error::path_not_available:
    case nexo_store::cloud_error::dam_not_available:
        fail_url_refresh(false);
        break;
    case nexo_store::cloud_error::connection_failed:
        fail_url_refresh(!store || store->pending_recent_folder().provider_id.isEmpty());
        break;
    }
}

// Ends the refresh and the wait for its transfer; true: the failed download has been answered.
bool nexo_asset_fetch::fail_url_refresh(bool with_message)
{
    // Read before stop_url_refresh resets it to false, else the view's wait would not be ended.
    const bool to_view = refresh_to_view;
    stop_url_refresh();
    if (with_message)
        tell(tr("The file could not be downloaded."));
    end_view_wait(to_view);
    return true;
}

// Brings the renewal back to rest, and is also called when none is running; disconnecting an empty
// connection does nothing.
void nexo_asset_fetch::stop_url_refresh()
{
    refresh_busy = false;
    refresh_to_view = false;
    refresh_replace_existing = false;
    refresh_thumb_seen = false;
    refresh_connection_id.clear();
    refresh_asset_id.clear();
    refresh_rendition_id.clear();
    refresh_slot = nullptr;
    end_tile_fetch(refresh_thumb);
    refresh_thumb = nullptr;
    if (lookup) {
        // Cut off before deletion, so a late signal from the lookup cannot reach this object.
        disconnect(lookup, nullptr, this, nullptr);
        lookup->deleteLater();
    }
    lookup = nullptr;
    disconnect(watch_listing);
    disconnect(watch_status);
    disconnect(watch_error);
    if (bar)
        bar->set_connection_refresh(false);
}

widget_thumbnail* nexo_asset_fetch::bar_thumb(const QString& connection_id, const QString& asset_id) const
{
    return bar ? bar->find_thumb(connection_id, asset_id) : nullptr;
}
