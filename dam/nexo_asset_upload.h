#pragma once

#include "connector/nexo_asset.h"
#include "connector/nexo_folder.h"
#include "nexo_store.h"
#include "nexo_upload.h"
#include "vel/image/image_unified_freeimage.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QWidget;
class nexo_file_bar;
class widget_thumbnail;

namespace vel {
class background_image_loader_freeimage;
}

namespace vel::nexo {
class client;
class handle;
} // namespace vel::nexo

// The translated text shown to the user for a failed upload's code.
QString outcome_text(const QString& code, bool replacing);

// Puts local files and dropped images into the DAM folder the asset bar shows: takes the bar's
// drops and the local tiles' upload requests, refuses them with a reason, waits for the whole
// listing, resolves name clashes, queues the uploads with tiles of their own and runs them one
// at a time through the upload helper; afterwards follows the listing until the asset shows.
class nexo_asset_upload : public QObject
{
    Q_OBJECT

public:
    enum phase_value { idle = 0, refreshing = 1, running = 2, confirming = 3, cancelling = 4 };

    // An accepted drop that still waits for the folder listing.
    struct waiting_upload
    {
        QString path;
        QPointer<const widget_thumbnail> tile;
        bool has_tile = false;
        bool ask_name = false;
        QString connection_id;
        QString folder_id;
    };

    // What an upload creates or replaces; it replaces exactly when the asset has an id.
    struct upload_target
    {
        QString name;
        vel::nexo::asset asset;
        bool replaces() const { return !asset.id.isEmpty(); }
    };

    // A queued or running upload.
    struct upload_job
    {
        QString path;
        upload_target target;
        QString folder_id;
        QString connection_id;
        QString provider_id;
        int reauth_relaunches = 0;
        widget_thumbnail* tile = nullptr;
    };

    struct connection_credentials
    {
        QString server;
        QString provider_id;
        QString nexo_token;
        QString provider_token;
    };

    // The tile of a finished upload, kept until the listing shows the asset.
    struct ghost_entry
    {
        QPointer<widget_thumbnail> tile;
        QString connection_id;
        QString folder_id;
        QString asset_id;
        bool stale = false;
    };

    // Bookkeeping of the check whether a failed upload arrived after all.
    struct confirm_state
    {
        bool rereading = false;
        bool read_deferred = false;
        bool listing_seen = false;
        bool found = false;
        int read_count = 0;
        int restarts = 0;
        QSet<QString> known_ids;
        QSet<QString> candidate_ids;
        QSet<QString> sized_candidate_ids; // candidates whose listed size is known
        QString found_id;
        QString name;
        qint64 file_size = -1;
        QString code;
        QString technical;
        QString text;
    };

    // The outcome of the current job.
    struct completion
    {
        enum kind_value { succeeded = 0, failed = 1, cancelled = 2 };
        int kind = succeeded;
        QString asset_name;
        QString message;
        QString session_id;
        QString code;
        QString technical;
        QString text;
        QString asset_id;
        bool reread = false;
    };

    // What the name clash test found for one name.
    struct name_clash
    {
        int count = 0;
        bool has_match = false;
        vel::nexo::asset match;
        bool pending_clash = false;
    };

    nexo_asset_upload(vel::nexo::client* client, nexo_store* store, nexo_file_bar* bar, QObject* parent = nullptr);
    ~nexo_asset_upload() override;

    // A local tile asks for its upload (through nexo_file_bar::upload_file).
    void upload_file(const widget_thumbnail* tile);
    // A job runs or waits, or the helper still runs.
    bool is_busy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class nexo_asset_upload_test_access; // tests look inside through it

    // drop intake (nexo_asset_upload.cpp, nexo_asset_upload_intake.cpp)
    connection_credentials credentials_for(const QString& connection_id) const;
    QString provider_of(const QString& connection_id) const;
    static QString dropped_local_file(const QMimeData* data, bool own_drag);
    static bool is_acceptable_drop(const QMimeData* data, bool own_drag);
    void accept_local_drag(QDragMoveEvent* event);
    void leave_drag();
    void drop_file(QDropEvent* event);
    void take_drop(const QString& path, const QImage& image, bool ask_name);
    QString refusal() const;
    bool warn_refusal();
    void warn(const QString& title, const QString& text);
    QWidget* dialog_parent() const;
    void request_upload(const QString& path, const widget_thumbnail* tile, bool ask_name);
    void continue_waiting();
    void schedule_waiting();
    void start_upload(const waiting_upload& entry);
    bool ask_asset_name(const QString& path, QString& name);
    bool confirm_name_clash(const QString& name, upload_target& target);
    QStringList pending_names() const;
    static name_clash find_name_clash(const QString& name, const QList<vel::nexo::asset>& assets,
                                      const QStringList& pending);
    void enqueue(const QString& path, const upload_target& target);
    void use_local_thumb(widget_thumbnail* tile, const QString& path);
    void on_local_thumb_loaded(const vel::image_unified<vel::image_freeimage>& image, const QString& path);
    void cancel_thumb();
    void cancel_queued(widget_thumbnail* tile);
    void remove_temp_file(const QString& path);

    // run and completion (nexo_asset_upload_run.cpp)
    void pump();
    void show_busy(int percent);
    void start_refresh();
    void on_refresh(vel::nexo::handle* h, bool ok);
    void on_refresh_ok(vel::nexo::handle* h);
    void on_refresh_fail(vel::nexo::handle* h);
    void start_process();
    bool prepare_launch(nexo_upload::request& r);
    void on_upload_progress(int percent);
    void on_upload_succeeded(const nexo_upload::result& result);
    void on_upload_failed(const QString& code, const QString& technical);
    void on_helper_log(const QString& line);
    void fail_current(const QString& code, const QString& technical, const QString& text);
    void complete_current(const completion& outcome);
    void cancel();
    void prune_sessions();
    void release_refresh();
    void release_helper();
    void discard_tile(widget_thumbnail* tile);
    void log(const QString& line);

    // listing follow-up (nexo_asset_upload_followup.cpp)
    void on_browse(const QString& connection_id, const QList<vel::nexo::folder>& folders,
                   const QList<vel::nexo::asset>& assets, bool append, bool listing_complete);
    void on_loading_more(bool loading);
    void on_cloud_error(nexo_store::cloud_error error);
    void keep_ghost(widget_thumbnail* tile, const QString& connection_id, const QString& folder_id,
                    const QString& asset_id);
    void retire_ghost(widget_thumbnail* tile);
    void retire_ghosts(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool listing_complete);
    void select_uploaded();
    void start_confirm(const QString& code, const QString& technical);
    bool confirm_folder_is_current() const;
    void remember_confirm_asset(const vel::nexo::asset& a);
    void restart_confirm_reread();
    void finish_confirm(bool arrived);
    // Which read a listing belongs to, seen from the arrival test.
    enum class read_match { own, older, newer };
    read_match match_read_count();
    bool begin_confirm_reread();
    bool confirm_waits() const;
    void confirm_listing(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool append,
                         bool listing_complete);
    void confirm_loaded();
    void confirm_error();
    bool lone_candidate_arrived() const;

    QPointer<vel::nexo::client> client;
    QPointer<nexo_store> store;
    QPointer<nexo_file_bar> bar;
    const widget_thumbnail* source_tile = nullptr;
    QPointer<vel::nexo::handle> refresh_handle;
    QPointer<nexo_upload> helper_run;
    std::unique_ptr<vel::background_image_loader_freeimage> preview_loader;
    upload_job current;
    QList<upload_job> queue;
    QList<waiting_upload> waiting;
    QSet<QString> replaced_keys;
    QSet<QString> temp_files;
    QList<ghost_entry> ghosts;
    QHash<QString, QString> session_ids;
    QHash<QString, QDateTime> refresh_times;
    QString select_connection;
    QString select_folder;
    QString select_asset;
    int phase = idle;
    confirm_state confirm;
    bool drag_active = false;
    bool drag_refused = false;
    bool waiting_scheduled = false;
    bool destroying = false;
    int drop_index = 0;
    // How long a ghost waits for its listing; tests shorten it.
    int ghost_timeout_ms = 30000;
};
