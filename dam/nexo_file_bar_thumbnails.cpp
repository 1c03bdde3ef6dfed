/*
 * Fills the tiles with thumbnails, trying the cache before the network. pump_queue picks queued
 * tiles near the visible area, and request_thumbnail starts a pool job without bytes for each. If
 * that job comes back with a null image, on_thumbnail_ready notes the tile in network_keys and
 * queues it again, and the second pass downloads. Downloaded bytes go through another job to be
 * decoded. Requests carry the generation and URL they were made for, so late results can be
 * recognised and dropped.
 */
#include "nexo_file_bar.h"

#include "nexo_asset_identity.h"
#include "connector/nexo_client.h"
#include "connector/nexo_handle.h"
#include "dam/nexo_thumbnail_cache.h"
#include "thumbnail_job.h"
#include "vel/ui/scrollarea_with_events.h"
#include "widget_thumbnail.h"

#include <QThreadPool>

namespace {

// Limits downloads running at once; pool jobs are not counted.
constexpr int max_downloads = 6;
constexpr int near_margin = 400;

// Shared by all bars of the process, so no two jobs get the same ticket.
quint64 ticket_counter = 0;

// The separator keeps pairs apart that would otherwise join to the same text, such as "ab" + "c"
// and "a" + "bc". reload_thumbnail builds the same key by hand, so change both together.
QString tile_key(const widget_thumbnail* tile)
{
    return tile->origin.connection_id + QChar(0x1F) + tile->origin.asset_id;
}

} // namespace

void nexo_file_bar::pump_soon()
{
    maybe_load_more();
    pump_queue();
}

// Without a viewport to measure against, each tile counts as near, so loading does not stall.
bool nexo_file_bar::thumb_is_near(const widget_thumbnail* tile, const QWidget* viewport, const QRect& area) const
{
    if (!tile || !viewport)
        return true;
    const QRect r(tile->mapTo(viewport, QPoint(0, 0)), tile->size());
    return r.intersects(area);
}

// Starts requests until the download limit is reached or the queue is empty. Nothing is taken
// while the scroller is hidden. Far tiles are set aside and go back to the front in their old
// order: from A, B, C with only B far away, A and C are requested and B stays queued.
void nexo_file_bar::pump_queue()
{
    if (!scroller || !scroller->isVisible())
        return;
    const QWidget* viewport = scroller->viewport();
    // The area reaches past both sides: a viewport 1000 wide covers x from -400 up to 1400.
    const QRect area = viewport ? QRect(-near_margin, 0, viewport->width() + 2 * near_margin, viewport->height())
                                : QRect();
    QList<QPointer<widget_thumbnail>> aside;
    while (thumb_downloads.size() < max_downloads && !thumb_queue.isEmpty()) {
        QPointer<widget_thumbnail> tile = thumb_queue.takeFirst();
        if (!tile)
            continue;
        if (thumb_is_near(tile, viewport, area))
            request_thumbnail(tile);
        else
            aside.append(tile);
    }
    thumb_queue = aside + thumb_queue;
}

nexo_file_bar::thumb_request nexo_file_bar::make_request(widget_thumbnail* tile) const
{
    return {thumb_generation, tile->origin.thumbnail_url, tile, tile->origin.connection_id, tile->origin.asset_id,
            QByteArray()};
}

void nexo_file_bar::request_thumbnail(widget_thumbnail* tile)
{
    if (!tile || tile->kind != widget_thumbnail::cloud || tile->origin.asset_id.isEmpty())
        return;
    if (tile->origin.thumbnail_url.isEmpty()) {
        tile->load_failed = true;
        tile->update();
        return;
    }
    // remove() both tests and clears the mark, so one cache miss leads to one download, and a
    // later request starts with the cache again.
    if (!network_keys.remove(tile_key(tile))) {
        start_thumbnail_job(make_request(tile));
        return;
    }
    if (!client)
        return;
    vel::nexo::asset a = nexo_asset::asset_from(tile->origin);
    // The client downloads what download_url names; the local copy is pointed at the thumbnail
    // instead of the original.
    a.download_url = a.thumbnail_url;
    QPointer<vel::nexo::handle> h = client->download(tile->origin.connection_id, a);
    if (h)
        track_thumbnail(tile, h);
}

void nexo_file_bar::track_thumbnail(widget_thumbnail* tile, vel::nexo::handle* h)
{
    if (!tile || !h)
        return;
    download_requests.insert(h, make_request(tile));
    thumb_downloads.append(h);
    connect(h, &vel::nexo::handle::succeeded, this, &nexo_file_bar::on_thumbnail_ok);
    connect(h, &vel::nexo::handle::failed, this, &nexo_file_bar::on_thumbnail_failed);
    connect(h, &vel::nexo::handle::cancelled, this, &nexo_file_bar::finish_thumbnail_request);
}

void nexo_file_bar::on_thumbnail_ok(vel::nexo::handle* h)
{
    // A copy, because the bytes are added to it and finish_thumbnail_request drops the stored
    // entry.
    thumb_request request = download_requests.value(h);
    if (download_requests.contains(h) && thumbnail_still_current(request)) {
        if (h->data && !h->data->isEmpty()) {
            request.bytes = *h->data;
            start_thumbnail_job(request);
        } else {
            request.tile->load_failed = true;
            request.tile->update();
        }
    }
    finish_thumbnail_request(h);
}

void nexo_file_bar::on_thumbnail_failed(vel::nexo::handle* h)
{
    const auto found = download_requests.constFind(h);
    if (found != download_requests.constEnd() && thumbnail_still_current(*found)) {
        found->tile->load_failed = true;
        found->tile->update();
    }
    finish_thumbnail_request(h);
}

// Common end of each download, whether it succeeded, failed or was cancelled. The handle leaves
// the list before pump_queue runs, so its place is free for the next tile.
void nexo_file_bar::finish_thumbnail_request(vel::nexo::handle* h)
{
    download_requests.remove(h);
    thumb_downloads.removeAll(QPointer<vel::nexo::handle>(h));
    disconnect(h, nullptr, this, nullptr);
    h->deleteLater();
    pump_queue();
}

void nexo_file_bar::start_thumbnail_job(const thumb_request& request)
{
    const quint64 ticket = ++ticket_counter;
    // Stored before the job starts, so the result finds its request however fast the job is.
    job_requests.insert(ticket, request);
    QThreadPool::globalInstance()->start(
        new thumbnail_job(ticket, request.connection_id, request.asset_id, request.bytes));
}

// A result counts only if no cancel_thumbnail_requests came in between, the tile still exists, and
// it still wants the same URL.
bool nexo_file_bar::thumbnail_still_current(const thumb_request& request) const
{
    return request.generation == thumb_generation && request.tile
           && request.tile->origin.thumbnail_url == request.thumbnail_url;
}

void nexo_file_bar::on_thumbnail_ready(quint64 ticket, const QImage& image)
{
    const auto found = job_requests.constFind(ticket);
    if (found == job_requests.constEnd())
        return;
    // Copied first, as erase() invalidates the iterator.
    const thumb_request request = *found;
    job_requests.erase(found);
    if (!thumbnail_still_current(request))
        return;
    // A request with bytes ends here even if decoding failed; going on would download the same
    // data over and over.
    if (!request.bytes.isEmpty()) {
        // The job decoded them already, or they are not a picture it may decode.
        apply_thumbnail_image(request.tile, image);
        return;
    }
    if (image.isNull()) {
        // Not cached: the next request for this tile downloads.
        network_keys.insert(tile_key(request.tile));
        thumb_queue.prepend(request.tile);
        pump_queue();
        return;
    }
    apply_thumbnail_image(request.tile, image);
}

void nexo_file_bar::apply_thumbnail_image(widget_thumbnail* tile, const QImage& image)
{
    if (!tile)
        return;
    if (image.isNull())
        tile->image = vel::image_unified<vel::image_crossbreed>();
    else
        tile->image = vel::image_unified<vel::image_crossbreed>(image.convertToFormat(QImage::Format_ARGB32));
    tile->load_failed = tile->image.width() <= 0 || tile->image.height() <= 0;
    tile->update();
}

// Drops all pending work. Raising the generation makes requests still held elsewhere stale, and
// clearing job_requests leaves running jobs with tickets nobody knows.
void nexo_file_bar::cancel_thumbnail_requests()
{
    ++thumb_generation;
    thumb_queue.clear();
    job_requests.clear();
    network_keys.clear();
    const QList<QPointer<vel::nexo::handle>> running = std::exchange(thumb_downloads, {});
    download_requests.clear();
    for (const QPointer<vel::nexo::handle>& h : running) {
        if (!h)
            continue;
        // Disconnected before the cancel, so a cancelled signal cannot reach
        // finish_thumbnail_request and pump the queue in the middle of the loop.
        disconnect(h, nullptr, this, nullptr);
        if (client)
            client->cancel(h);
        h->deleteLater();
    }
}

// Forgets the cached picture and queues the tile at most once. It does not start loading; the
// caller has to call pump_queue.
void nexo_file_bar::queue_reload(widget_thumbnail* tile)
{
    if (!tile)
        return;
    nexo_thumbnail_cache::remove(tile->origin.connection_id, tile->origin.asset_id);
    network_keys.remove(tile_key(tile));
    tile->load_failed = false;
    tile->image = vel::image_unified<vel::image_crossbreed>();
    tile->update();
    if (!thumb_queue.contains(QPointer<widget_thumbnail>(tile)))
        thumb_queue.append(tile);
}

void nexo_file_bar::reload_thumbnail(const QString& connection_id, const QString& asset_id)
{
    if (widget_thumbnail* tile = find_thumb(connection_id, asset_id)) {
        queue_reload(tile);
        pump_queue();
        return;
    }
    // No tile shows the asset, so dropping the cached picture is enough.
    nexo_thumbnail_cache::remove(connection_id, asset_id);
    network_keys.remove(connection_id + QChar(0x1F) + asset_id);
}
