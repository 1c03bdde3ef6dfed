/*
 * Runs queued uploads one at a time, with phase deciding which signals still count. pump makes the
 * next job current in phase refreshing, start_refresh probes the connection unless that was done
 * recently, and start_process launches the helper in phase running. Success goes to
 * complete_current, and failure goes through one relaunch or the confirm check first.
 * complete_current is where a job taken by pump ends: it clears current and returns phase to idle
 * before it starts the next job. Session ids and probe times are kept per connection and outlive
 * the job.
 */
#include "nexo_asset_upload.h"

#include "connector/nexo_client.h"
#include "nexo_file_bar.h"
#include "connector/nexo_handle.h"
#include "vel/ui/message_box.h"
#include "vel/ui/progress_spinner.h"
#include "widget_thumbnail.h"

#include <QFileInfo>

namespace {

// A probe younger than this lets the next upload to the same connection skip its own.
constexpr qint64 probe_fresh_seconds = 119;

QString reauth_code()
{
    return QStringLiteral("reauth_required");
}

// Disconnected before the deferred deletion, so that a late signal never reaches a finished job.
template <class T>
void release(QObject* owner, QPointer<T>& held)
{
    if (!held)
        return;
    QObject::disconnect(held, nullptr, owner, nullptr);
    // The object lives on until the event loop deletes it, which is why cancel can still use its
    // own pointer after a release.
    held->deleteLater();
    held = nullptr;
}

void wipe(QString& secret)
{
    secret.fill(QChar(0));
    secret.clear();
}

} // namespace

QString outcome_text(const QString& code, bool replacing)
{
    if (code == QLatin1String("usage"))
        return nexo_asset_upload::tr("The upload could not be started.");
    if (code == QLatin1String("provider_unavailable"))
        return replacing ? nexo_asset_upload::tr("This DAM cannot replace files.")
                         : nexo_asset_upload::tr("This DAM cannot accept uploads.");
    if (code == reauth_code())
        return nexo_asset_upload::tr("Log in to Nexo again to upload.");
    // Codes not named above, upload_failed among them, end in this general text.
    return replacing ? nexo_asset_upload::tr("The file could not be replaced.")
                     : nexo_asset_upload::tr("The file could not be uploaded.");
}

void nexo_asset_upload::pump()
{
    if (destroying || phase != idle || queue.isEmpty())
        return;
    current = queue.takeFirst();
    // Set even when the probe is skipped, because start_process accepts no other phase.
    phase = refreshing;
    show_busy(-1);
    const QDateTime last = refresh_times.value(current.connection_id);
    // A probe 119 seconds old still counts and one of 120 does not. A connection without an entry
    // yields an invalid time and is probed.
    if (last.isValid() && last.secsTo(QDateTime::currentDateTimeUtc()) <= probe_fresh_seconds)
        start_process();
    else
        start_refresh();
}

void nexo_asset_upload::show_busy(int percent)
{
    widget_thumbnail* tile = current.tile;
    if (!tile)
        return;
    tile->set_transfer_active(true);
    tile->set_transfer_cancellable(true);
    if (progress_spinner* spinner = tile->transfer_spinner())
        connect(spinner, &progress_spinner::cross_clicked, this, &nexo_asset_upload::cancel_thumb,
                Qt::UniqueConnection);
    // A negative percent means that no progress is known and becomes -1.0; 45 becomes 0.45.
    tile->set_transfer_fraction(percent < 0 ? -1.0 : percent / 100.0);
}

void nexo_asset_upload::release_refresh()
{
    release(this, refresh_handle);
}

void nexo_asset_upload::release_helper()
{
    release(this, helper_run);
}

void nexo_asset_upload::start_refresh()
{
    if (phase != refreshing || destroying)
        return;
    if (!client) {
        fail_current(reauth_code(), QString(), outcome_text(reauth_code(), false));
        return;
    }
    release_refresh();
    // The client renews stale connector and connection tokens before it sends this request.
    refresh_handle = client->get_provider_info(current.connection_id);
    // Without a handle no signal would ever arrive, so the job goes on unprobed instead of
    // stalling in refreshing.
    if (!refresh_handle) {
        start_process();
        return;
    }
    connect(refresh_handle, &vel::nexo::handle::succeeded, this, &nexo_asset_upload::on_refresh_ok);
    connect(refresh_handle, &vel::nexo::handle::failed, this, &nexo_asset_upload::on_refresh_fail);
    connect(refresh_handle, &vel::nexo::handle::cancelled, this, &nexo_asset_upload::on_refresh_fail);
}

void nexo_asset_upload::on_refresh_ok(vel::nexo::handle* h)
{
    on_refresh(h, true);
}

void nexo_asset_upload::on_refresh_fail(vel::nexo::handle* h)
{
    on_refresh(h, false);
}

void nexo_asset_upload::on_refresh(vel::nexo::handle* h, bool ok)
{
    // A handle that is no longer the current probe is only released; its answer must not move the
    // present job.
    if (!h || h != refresh_handle) {
        QPointer<vel::nexo::handle> stray = h;
        release(this, stray);
        return;
    }
    const bool session_refused = h->error_kind == vel::nexo::request_error::nexo_session
                                 || h->error_kind == vel::nexo::request_error::provider_session;
    const QString message = h->error_message;
    release_refresh();
    if (destroying)
        return;
    if (phase == refreshing) {
        if (ok) {
            refresh_times.insert(current.connection_id, QDateTime::currentDateTimeUtc());
            start_process();
            return;
        }
        // Forgotten after a failure, so that the next job on this connection probes again.
        refresh_times.remove(current.connection_id);
        // Only refused tokens stop the job; a network or service fault lets the helper try.
        if (session_refused)
            fail_current(reauth_code(), message, outcome_text(reauth_code(), false));
        else
            start_process();
    } else if (phase == cancelling) {
        completion outcome;
        outcome.kind = completion::cancelled;
        complete_current(outcome);
    }
}

void nexo_asset_upload::start_process()
{
    if (phase != refreshing || destroying)
        return;
    nexo_upload::request r;
    // On false the job has already been completed and current may hold the next one, so nothing
    // more may be done here.
    if (!prepare_launch(r))
        return;
    release_helper();
    auto* run = new nexo_upload(this);
    helper_run = run;
    connect(run, &nexo_upload::progress, this, &nexo_asset_upload::on_upload_progress);
    connect(run, &nexo_upload::succeeded, this, &nexo_asset_upload::on_upload_succeeded);
    connect(run, &nexo_upload::failed, this, &nexo_asset_upload::on_upload_failed);
    connect(run, &nexo_upload::log_line, this, &nexo_asset_upload::on_helper_log);
    // Set before start, because the progress and result slots ignore signals in any other phase,
    // including those sent from inside start.
    phase = running;
    show_busy(-1);
    const bool started = run->start(r);
    // The local copies of the tokens are cleared once start returns, whether or not the helper
    // started.
    wipe(r.nexo_token);
    wipe(r.provider_token);
    if (!started)
        fail_current(QStringLiteral("upload_failed"), QString(), tr("The Nexo upload helper could not be started."));
}

// Fills r from the current job, or ends the job through fail_current and returns false. File,
// helper and credentials are tested again because they can change while the job is queued.
bool nexo_asset_upload::prepare_launch(nexo_upload::request& r)
{
    const QString failed_code = QStringLiteral("upload_failed");
    const bool replacing = current.target.replaces();
    if (!QFileInfo(current.path).isFile()) {
        fail_current(failed_code, QStringLiteral("not a file: %1").arg(current.path),
                     outcome_text(failed_code, replacing));
        return false;
    }
    r.helper = nexo_upload::helper_path();
    const QFileInfo helper(r.helper);
    if (!helper.isFile() || !helper.isExecutable()) {
        fail_current(failed_code, r.helper, tr("The Nexo upload helper is not in the application."));
        return false;
    }
    if (!client) {
        fail_current(reauth_code(), QString(), outcome_text(reauth_code(), replacing));
        return false;
    }
    connection_credentials c = credentials_for(current.connection_id);
    if (current.provider_id.isEmpty())
        current.provider_id = c.provider_id;
    if (c.server.isEmpty() || current.provider_id.isEmpty() || c.nexo_token.isEmpty() || c.provider_token.isEmpty()
        || current.folder_id.isEmpty()) {
        wipe(c.nexo_token);
        wipe(c.provider_token);
        fail_current(reauth_code(), QString(), outcome_text(reauth_code(), replacing));
        return false;
    }
    // Before the session lookup below, so that an id for a connection the client no longer has is
    // not passed on.
    prune_sessions();
    r.file_path = current.path;
    r.server = c.server;
    r.provider_id = current.provider_id;
    r.parent_id = current.folder_id;
    r.nexo_token = c.nexo_token;
    r.provider_token = c.provider_token;
    r.session_id = session_ids.value(current.connection_id);
    r.name = current.target.name;
    r.asset_id = current.target.asset.id;
    // QString copies on write, so clearing c leaves the tokens just assigned to r intact.
    wipe(c.nexo_token);
    wipe(c.provider_token);
    return true;
}

void nexo_asset_upload::on_upload_progress(int percent)
{
    if (phase == running)
        show_busy(percent);
}

void nexo_asset_upload::on_helper_log(const QString& line)
{
    log(line);
}

void nexo_asset_upload::on_upload_succeeded(const nexo_upload::result& result)
{
    if (phase != running || destroying)
        return;
    release_helper();
    completion outcome;
    outcome.kind = completion::succeeded;
    outcome.asset_name = result.asset_name;
    outcome.message = result.message;
    outcome.session_id = result.session_id;
    outcome.asset_id = result.asset_id;
    // Makes complete_current re-read the folder and keep the tile as a ghost, provided the job's
    // folder is still open.
    outcome.reread = true;
    complete_current(outcome);
}

void nexo_asset_upload::on_upload_failed(const QString& code, const QString& technical)
{
    if (phase != running || destroying)
        return;
    release_helper();
    if (code == reauth_code() && current.reauth_relaunches == 0) {
        // Once per job: forget the session, probe the tokens again and relaunch.
        session_ids.remove(current.connection_id);
        refresh_times.remove(current.connection_id);
        // Counted in the job itself, so a second reauth_required falls through to the check below
        // and cannot loop.
        current.reauth_relaunches = 1;
        phase = refreshing;
        show_busy(-1);
        start_refresh();
        return;
    }
    // The file may have arrived although the helper reported a failure, so the folder is read
    // before the user is told.
    start_confirm(code, technical);
}

void nexo_asset_upload::fail_current(const QString& code, const QString& technical, const QString& text)
{
    // The arguments may refer into current or confirm, which complete_current resets; copying them
    // into outcome first keeps them valid.
    completion outcome;
    outcome.kind = completion::failed;
    outcome.code = code;
    outcome.technical = technical;
    outcome.text = text;
    complete_current(outcome);
}

void nexo_asset_upload::discard_tile(widget_thumbnail* tile)
{
    if (!tile)
        return;
    if (bar)
        bar->detach_upload_slot(tile);
    // Hidden at once because deletion is deferred. The deferral matters when a click on the tile's
    // own spinner led here, as that signal is still being delivered.
    tile->hide();
    tile->deleteLater();
}

void nexo_asset_upload::complete_current(const completion& outcome)
{
    if (phase == idle && current.path.isEmpty())
        return;
    // A copy, because current is reset below while the log, selection and messages still need the
    // job.
    const upload_job job = current;
    const QString display = job.target.name.isEmpty() ? QFileInfo(job.path).fileName() : job.target.name;
    const bool replacing = job.target.replaces();
    const bool in_job_folder = store && store->open_folder_id() == job.folder_id;
    release_refresh();
    release_helper();
    remove_temp_file(job.path);
    const bool succeeded = outcome.kind == completion::succeeded;
    if (succeeded && outcome.reread && in_job_folder)
        keep_ghost(job.tile, job.connection_id, job.folder_id, outcome.asset_id);
    else
        discard_tile(job.tile);
    // The state is cleared before the re-read, pump and message boxes, which can all lead back
    // into this class and must find it idle.
    current = upload_job();
    confirm = confirm_state();
    phase = idle;

    const QString name = outcome.asset_name.isEmpty() ? display : outcome.asset_name;
    if (outcome.kind == completion::failed) {
        const QString detail = outcome.technical.isEmpty() ? outcome.code : outcome.technical;
        log(replacing ? tr("Replace failed (%1): %2").arg(name, detail)
                      : tr("Upload failed (%1): %2").arg(name, detail));
    } else if (succeeded) {
        // prepare_launch passes this id to the next upload on the same connection.
        if (!outcome.session_id.isEmpty())
            session_ids.insert(job.connection_id, outcome.session_id);
        log(replacing ? tr("Replaced %1").arg(name) : tr("Uploaded %1").arg(name));
        // on_browse looks for the same connection/asset key to reload the thumbnail.
        if (replacing)
            replaced_keys.insert(job.connection_id + QLatin1Char('/') + job.target.asset.id);
        if (!outcome.asset_id.isEmpty()) {
            select_connection = job.connection_id;
            select_folder = job.folder_id;
            select_asset = outcome.asset_id;
        }
    }
    if (outcome.reread && in_job_folder) {
        // The store empties the bar as the re-read starts; that is no listing to retire the ghost on.
        confirm.rereading = true;
        store->reread_open_folder();
        confirm.rereading = false;
    }
    // After a confirmed upload the asset may already be listed, so selection is tried at once. If
    // a ghost was kept, select_uploaded leaves the selection for a later listing.
    if (!select_asset.isEmpty())
        select_uploaded();
    // The next job starts before any box below waits for the user.
    if (!queue.isEmpty())
        pump();
    // The outcome decides the box: a failure warns, a success speaks only if the helper sent a
    // message, and a cancelled job ends silently.
    if (outcome.kind == completion::failed)
        warn(replacing ? tr("Replace") : tr("Upload"), outcome.text);
    else if (succeeded && !outcome.message.isEmpty())
        vel::message_box::information(dialog_parent(), replacing ? tr("Replaced") : tr("Uploaded"), outcome.message,
                                      QMessageBox::Ok);
}

void nexo_asset_upload::log(const QString& line)
{
    if (store)
        store->append_log(line);
}

void nexo_asset_upload::cancel()
{
    if (phase == idle)
        return;
    phase = cancelling;
    if (refresh_handle) {
        // release_refresh sets the member to null, so the pointer is saved first for the client's
        // cancel call.
        vel::nexo::handle* probe = refresh_handle;
        release_refresh();
        if (client)
            client->cancel(probe);
    }
    if (helper_run) {
        // Released first, so that its own cancelled signal never reaches us.
        nexo_upload* run = helper_run;
        release_helper();
        run->cancel();
    }
    // The job is completed right away without waiting for the helper, so the next one can start
    // from within this call.
    completion outcome;
    outcome.kind = completion::cancelled;
    complete_current(outcome);
}

void nexo_asset_upload::prune_sessions()
{
    if (!client)
        return;
    // erase returns the following entry, so the iterator is advanced by hand only when the entry
    // stays.
    for (auto it = session_ids.begin(); it != session_ids.end();) {
        if (client->has_connection(it.key()))
            ++it;
        else
            it = session_ids.erase(it);
    }
}
