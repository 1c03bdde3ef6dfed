/*
 * Runs downloads as a set of jobs, one transfer record per client handle, and hands the bytes on
 * through signals. Alongside them one set of refresh_ fields describes a single address renewal,
 * so a second renewal replaces the first. That renewal enters at begin_url_refresh, asks for the
 * asset by id, falls back to re-reading the listing, and ends in retry_from_refresh or
 * fail_url_refresh; both call stop_url_refresh to clear the shared fields. Client, store, bar,
 * tiles and slots are held through QPointer and can turn null between two signals, so handlers
 * must test them.
 */
#pragma once

#include "connector/nexo_asset.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class main_view_clock;
class nexo_file_bar;
class nexo_store;
class widget_reference;
class widget_thumbnail;

namespace vel::nexo {
class client;
class handle;
} // namespace vel::nexo

// Downloads DAM assets (or a tile's chosen rendition) for the main view, the project folder and
// reference slots. Results that a newer change of the main view made stale are dropped or marked,
// and a download refused as unauthorised gets one fresh URL and one more try.
class nexo_asset_fetch : public QObject
{
    Q_OBJECT
public:
    struct transfer
    {
        QString connection_id;
        vel::nexo::asset asset;
        bool to_view = false;
        bool to_reference = false;
        bool changes_view = false;
        // The renewal starts its second download with the retry argument true, which separates it
        // from a first try.
        bool is_retry = false;
        bool replace_existing = false;
        // Empty means the asset's own download_url; otherwise the renewal needs a rendition with
        // this id that is enabled and has a URL.
        QString rendition_id;
        QDateTime view_time;
        // May turn null while a request is out; the renewal then looks for a tile with the same
        // connection and asset id in the bar.
        QPointer<widget_thumbnail> thumb;
        QPointer<widget_reference> slot;
    };

    nexo_asset_fetch(vel::nexo::client* client, nexo_store* store, QObject* parent = nullptr);
    ~nexo_asset_fetch() override;

    void set_main_view_clock(main_view_clock* clock);
    void set_bar(nexo_file_bar* bar);

    bool start_for_main_view(widget_thumbnail* tile);
    bool start_for_workspace(widget_thumbnail* tile, bool replace_existing);
    bool start_for_reference(widget_thumbnail* tile, widget_reference* slot);
    bool is_busy() const;

    // The asset bar reports tiles it creates or refreshes from a listing, and tiles it drops.
    void observe_refresh_thumb_created(widget_thumbnail* tile);
    void observe_refresh_thumb_updated(widget_thumbnail* tile);
    void detach_thumb(widget_thumbnail* tile);

signals:
    void view_bytes_ready(const QString& connection_id, const QByteArray& bytes, const QString& display_name,
                          widget_thumbnail* thumb);
    void reference_bytes_ready(widget_reference* slot, const QByteArray& bytes, const QString& display_name);
    void workspace_bytes_ready(const QString& connection_id, const QByteArray& bytes, const QString& file_name,
                               const QString& crumb, bool stale, bool replace_existing);
    void view_wait_finished(bool delivered);

private:
    bool start_transfer(widget_thumbnail* tile, widget_reference* slot, bool to_view, bool retry,
                        bool replace_existing, const QString& rendition_id);
    transfer make_job(widget_thumbnail* tile, widget_reference* slot, bool to_view, bool retry,
                      bool replace_existing, const QString& rendition_id) const;
    bool view_is_stale(const transfer& t) const;
    static void end_tile_fetch(widget_thumbnail* tile);
    void end_view_wait(bool to_view);
    void tell(const QString& text);

    void on_progress(vel::nexo::handle* h, qint64 received, qint64 total);
    void on_succeeded(vel::nexo::handle* h);
    void on_cancelled(vel::nexo::handle* h);
    void on_failed(vel::nexo::handle* h);
    void deliver(const transfer& t, vel::nexo::handle* h);

    // Returns false only when store, client or one of the two ids is missing, before any state has
    // changed; the caller then still has to answer the failed download.
    bool begin_url_refresh(const transfer& t);
    void on_lookup_succeeded(vel::nexo::handle* h);
    void on_lookup_ended(vel::nexo::handle* h);
    void retry_with_fresh_url(const vel::nexo::asset& fresh);
    void retry_from_refresh(widget_thumbnail* tile);
    bool reread_for_url_refresh();
    void arm_refresh_watch();
    void consider_retry();
    void on_refresh_error(int error);
    bool fail_url_refresh(bool with_message);
    void stop_url_refresh();
    widget_thumbnail* bar_thumb(const QString& connection_id, const QString& asset_id) const;

    QPointer<vel::nexo::client> client;
    QPointer<nexo_store> store;
    QPointer<nexo_file_bar> bar;
    QPointer<main_view_clock> clock;
    QHash<vel::nexo::handle*, transfer> transfers;

    // True from begin_url_refresh to stop_url_refresh; lookup and listing handlers do nothing
    // while it is false.
    bool refresh_busy = false;
    bool refresh_to_view = false;
    bool refresh_replace_existing = false;
    // Cleared when a renewal begins; without it a tile found in the bar does not count as renewed.
    bool refresh_thumb_seen = false;
    QString refresh_connection_id;
    QString refresh_asset_id;
    QString refresh_rendition_id;
    QPointer<widget_reference> refresh_slot;
    QPointer<widget_thumbnail> refresh_thumb;
    // Reset before its result is handled, so stop_url_refresh does not disconnect and delete the
    // handle a second time.
    QPointer<vel::nexo::handle> lookup;
    // The three watches are connected only while a listing re-read is awaited.
    QMetaObject::Connection watch_listing;
    QMetaObject::Connection watch_error;
    QMetaObject::Connection watch_status;
};
