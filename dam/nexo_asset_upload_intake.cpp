/*
 * Takes upload requests from the user to the job queue. request_upload parks each request with the
 * connection and folder open at that moment; continue_waiting drops those whose folder is no
 * longer open, pages through the listing until it is final, and hands the rest to start_upload.
 * There the name is asked for if wanted and checked for clashes, and enqueue builds the job with
 * its tile and starts pump when nothing is running. The remaining methods fill in tile previews
 * and cancel jobs from a click on their tile. remove_temp_file deletes only paths recorded in
 * temp_files, so other source files stay.
 */
#include "nexo_asset_upload.h"

#include "prompts/GeneratedImageNames.h"
#include "nexo_asset_tiles.h"
#include "nexo_file_bar.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/ui/ask_replace.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"
#include "vel/ui/progress_spinner.h"
#include "widget_thumbnail.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

bool is_executable_file(const QString& path)
{
    // isFile is needed as well, since a directory can carry the execute permission.
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

} // namespace

QWidget* nexo_asset_upload::dialog_parent() const
{
    return bar ? bar->window() : nullptr;
}

void nexo_asset_upload::warn(const QString& title, const QString& text)
{
    vel::message_box::warning(dialog_parent(), title, text, QMessageBox::Ok);
}

// Returns the reason why no upload can start now, or an empty string if one can. The first failed
// test supplies the text, and the null check on store must stay ahead of the calls on it.
QString nexo_asset_upload::refusal() const
{
    using screen = nexo_store::screen;
    if (!is_executable_file(nexo_upload::helper_path()))
        return tr("The Nexo upload helper is not in the application.");
    if (!store || !client)
        return tr("Log in to Nexo before uploading.");
    const screen s = store->status();
    if (s.session_state == screen::session::unconfirmed)
        return tr("Nexo could not be reached.");
    if (s.session_state != screen::session::ready)
        return tr("Connect a DAM before uploading.");
    if (store->open_connection_id().isEmpty() || s.listing_state == screen::listing::signed_out
        || s.listing_state == screen::listing::no_connection)
        return tr("Connect a DAM before uploading.");
    if (s.listing_state == screen::listing::login_needed)
        return store->login_text();
    if (store->has_asset_query())
        return tr("Clear the search and filters before uploading.");
    if (s.listing_state == screen::listing::connection_failed)
        return tr("Nexo could not be reached.");
    if (s.listing_state == screen::listing::failed)
        return tr("This cloud folder is not available.");
    if (store->open_folder_id().isEmpty())
        return tr("Open a cloud folder before uploading.");
    // Only presence is tested here; prepare_launch fetches the credentials again when the job's
    // turn comes.
    const connection_credentials c = credentials_for(store->open_connection_id());
    if (c.server.isEmpty() || c.provider_id.isEmpty() || c.nexo_token.isEmpty() || c.provider_token.isEmpty())
        return tr("Connect a DAM before uploading.");
    if (!store->is_provider_accepting_uploads(provider_of(store->open_connection_id())))
        return tr("This DAM cannot accept uploads.");
    return QString();
}

// True means refused, with the warning already shown, so callers just clean up and return.
bool nexo_asset_upload::warn_refusal()
{
    const QString reason = refusal();
    if (reason.isEmpty())
        return false;
    warn(tr("Upload"), reason);
    return true;
}

void nexo_asset_upload::request_upload(const QString& path, const widget_thumbnail* tile, bool ask_name)
{
    if (warn_refusal())
        return;
    waiting_upload entry;
    entry.path = path;
    entry.tile = tile;
    // Lets start_upload tell a request made without a tile from one whose tile has been destroyed
    // since.
    entry.has_tile = tile != nullptr;
    entry.ask_name = ask_name;
    entry.connection_id = store->open_connection_id();
    entry.folder_id = store->open_folder_id();
    waiting.append(entry);
    continue_waiting();
}

void nexo_asset_upload::continue_waiting()
{
    if (waiting.isEmpty() || destroying || !store)
        return;
    const QString reason = refusal();
    QStringList dropped;
    // Backwards, so that removal keeps the remaining indexes valid; prepend restores the order for
    // the message. If A and C of A, B, C are dropped, C goes in first and A before it. With a
    // refusal reason, all requests are dropped.
    for (qsizetype i = waiting.size() - 1; i >= 0; --i) {
        const waiting_upload& w = waiting.at(i);
        if (reason.isEmpty() && w.connection_id == store->open_connection_id()
            && w.folder_id == store->open_folder_id())
            continue;
        dropped.prepend(QFileInfo(w.path).fileName());
        // w refers into waiting, so its path must be used before removeAt.
        remove_temp_file(w.path);
        waiting.removeAt(i);
    }
    if (!dropped.isEmpty())
        warn(tr("Upload"), reason.isEmpty()
                               ? tr("The cloud folder changed, so this was not uploaded:\n%1").arg(dropped.join('\n'))
                               : reason);
    if (waiting.isEmpty())
        return;
    // The clash check needs every name in the folder. Each page that arrives calls
    // schedule_waiting, which leads back here until the listing is final.
    if (!store->is_open_folder_final()) {
        store->load_next_page();
        return;
    }
    // The list is emptied before the loop because start_upload opens dialogs. Their event loop can
    // run continue_waiting again, which would otherwise start the same requests twice.
    const QList<waiting_upload> ready = std::exchange(waiting, {});
    for (const waiting_upload& w : ready)
        start_upload(w);
}

void nexo_asset_upload::schedule_waiting()
{
    if (waiting.isEmpty() || waiting_scheduled)
        return;
    // Several listing events in a row collapse into one pass, which runs from the event loop and
    // not inside the store's signal.
    waiting_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that events arriving during continue_waiting can schedule another
        // pass.
        waiting_scheduled = false;
        continue_waiting();
    });
}

void nexo_asset_upload::start_upload(const waiting_upload& entry)
{
    if (entry.has_tile && !entry.tile)
        return;
    if (warn_refusal()) {
        remove_temp_file(entry.path);
        return;
    }
    QString name = QFileInfo(entry.path).fileName();
    upload_target target;
    // The name is asked for first because the dialog changes it, and the clash check must see the
    // final one. A cancel in either dialog drops the request.
    if ((entry.ask_name && !ask_asset_name(entry.path, name)) || !confirm_name_clash(name, target)) {
        remove_temp_file(entry.path);
        return;
    }
    // Asked a second time because the login, connection or folder can change while the dialogs
    // above are open.
    if (warn_refusal()) {
        remove_temp_file(entry.path);
        return;
    }
    if (entry.tile && bar) {
        // Opened before the position is mapped, so that the drop index is worked out against the
        // expanded bar.
        bar->open_if_collapsed();
        // The local tile lives in another bar, so map through the screen.
        const QPoint centre = entry.tile->mapToGlobal(entry.tile->rect().center());
        drop_index = bar->drop_index(bar->mapFromGlobal(centre));
    }
    // Set only for the duration of enqueue, where use_local_thumb can borrow this tile's image.
    source_tile = entry.tile;
    enqueue(entry.path, target);
    source_tile = nullptr;
}

bool nexo_asset_upload::ask_asset_name(const QString& path, QString& name)
{
    QDialog dialog(dialog_parent());
    dialog.setWindowTitle(tr("Create Asset from Image"));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setMinimumWidth(400);
    dialog.setStyleSheet(dialog_css());
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* label = new QLabel(tr("Name of the new asset in the cloud folder"), &dialog);
    label->setWordWrap(true);
    label->setStyleSheet(text_color_css(ui_color::text_body));
    layout->addWidget(label);
    const QFileInfo info(path);
    // Only the part before the last dot can be edited: for photo.final.png the field shows
    // photo.final, and png is put back on acceptance.
    auto* edit = new QLineEdit(info.completeBaseName(), &dialog);
    edit->selectAll();
    layout->addWidget(edit);
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* cancel_button = new button_round_quillon(tr("Cancel"), QString(), &dialog);
    auto* upload_button = new button_round_quillon(tr("Upload"), QString(), &dialog);
    cancel_button->setFixedSize(80, 30);
    upload_button->setFixedSize(80, 30);
    upload_button->setDefault(true);
    row->addWidget(cancel_button);
    row->addWidget(upload_button);
    layout->addLayout(row);
    connect(cancel_button, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(upload_button, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(edit, &QLineEdit::textChanged, upload_button,
            [upload_button](const QString& text) { upload_button->setEnabled(!text.trimmed().isEmpty()); });
    // The initial text was set before textChanged was connected, so the button's first state is
    // worked out here.
    upload_button->setEnabled(!edit->text().trimmed().isEmpty());
    // Never an empty name, however the dialog came to be accepted.
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted || edit->text().trimmed().isEmpty())
        return false;
    name = edit->text().trimmed() + QLatin1Char('.') + info.suffix();
    return true;
}

// Names on their way to the open folder, which the listing may not show yet. The store must exist,
// as confirm_name_clash makes sure.
QStringList nexo_asset_upload::pending_names() const
{
    QStringList names;
    const auto add = [&](const upload_job& job) {
        if (!job.path.isEmpty() && job.connection_id == store->open_connection_id()
            && job.folder_id == store->open_folder_id())
            names.append(job.target.name);
    };
    if (phase != idle)
        add(current);
    for (const upload_job& job : queue)
        add(job);
    return names;
}

// Counts names that match regardless of case, but offers a match only when it is unambiguous. With
// Logo.png and logo.png listed, logo.png gives count 2 and the exact asset as match, while
// LOGO.png gives count 2 and no match. With Logo.png alone, logo.png matches it loosely.
nexo_asset_upload::name_clash nexo_asset_upload::find_name_clash(const QString& name,
                                                                 const QList<vel::nexo::asset>& assets,
                                                                 const QStringList& pending)
{
    name_clash clash;
    int exact = 0;
    vel::nexo::asset exact_match;
    vel::nexo::asset loose_match;
    for (const vel::nexo::asset& a : assets) {
        if (a.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        ++clash.count;
        loose_match = a;
        if (a.name == name) {
            ++exact;
            exact_match = a;
        }
    }
    if (exact == 1) {
        clash.has_match = true;
        clash.match = exact_match;
    } else if (exact == 0 && clash.count == 1) {
        clash.has_match = true;
        clash.match = loose_match;
    }
    clash.pending_clash = pending.contains(name, Qt::CaseInsensitive);
    return clash;
}

// Returns false if the user backs out. Otherwise target holds the final name, and its asset is
// filled only for a replacement.
bool nexo_asset_upload::confirm_name_clash(const QString& name, upload_target& target)
{
    if (!store)
        return false;
    const QStringList pending = pending_names();
    const QList<vel::nexo::asset> assets = store->open_folder_assets();
    target.name = name;
    target.asset = vel::nexo::asset();
    const name_clash clash = find_name_clash(name, assets, pending);
    if (clash.count == 0 && !clash.pending_clash)
        return true;
    const bool offer_replace = clash.has_match && !clash.match.id.isEmpty();
    QString text;
    if (offer_replace)
        text = tr("\"%1\" already exists in this cloud folder.").arg(clash.match.name);
    else if (clash.count > 1)
        text = tr("There are %n files named \"%1\" in this cloud folder.", nullptr, clash.count).arg(name);
    else
        text = tr("\"%1\" is already being uploaded to this cloud folder.").arg(name);
    // A listing that does not state this capability counts as permission; only an explicit false
    // blocks replacing.
    const QVariant can_update = clash.match.capabilities.value(QStringLiteral("canUpdateAsset"));
    const bool update_refused = offer_replace && can_update.isValid() && !can_update.toBool();
    const int answer = ask_replace(dialog_parent(), tr("File already exists"), text, true, offer_replace,
                                   update_refused ? tr("This DAM does not allow replacing this file.") : QString());
    if (answer == 1 && offer_replace && !update_refused) {
        target.asset = clash.match;
        // The listed spelling wins, so replacing Logo.png with logo.png keeps the name Logo.png.
        target.name = clash.match.name;
        return true;
    }
    if (answer == 2) {
        // A candidate is taken if the folder or a pending job uses it in any case, so two queued
        // copies get different numbers.
        target.name = vel::uniqueNumberedFileName(name, [&](const QString& candidate) {
            const name_clash c = find_name_clash(candidate, assets, pending);
            return c.count > 0 || c.pending_clash;
        });
        return true;
    }
    return false;
}

void nexo_asset_upload::enqueue(const QString& path, const upload_target& target)
{
    upload_job job;
    job.path = path;
    job.target = target;
    // The job is bound to the folder open now and keeps that target even if the user browses
    // elsewhere before its turn.
    if (store) {
        job.folder_id = store->open_folder_id();
        job.connection_id = store->open_connection_id();
    }
    job.provider_id = provider_of(job.connection_id);
    if (bar) {
        QWidget* host = bar->thumbnail_layout() ? bar->thumbnail_layout()->parentWidget() : bar.data();
        job.tile = nexo_asset::make_upload_thumbnail(host);
        bar->add_upload_slot(job.tile, drop_index);
        use_local_thumb(job.tile, path);
        job.tile->setFixedSize(85, 76);
        job.tile->set_transfer_active(false);
        job.tile->set_transfer_cancellable(true);
        if (progress_spinner* spinner = job.tile->transfer_spinner())
            connect(spinner, &progress_spinner::cross_clicked, this, &nexo_asset_upload::cancel_thumb,
                    Qt::UniqueConnection);
    }
    queue.append(job);
    // While another job is active, the new one waits until complete_current calls pump.
    if (phase == idle)
        pump();
}

void nexo_asset_upload::use_local_thumb(widget_thumbnail* tile, const QString& path)
{
    if (!tile || path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (tile->path == absolute && !tile->image.isNull())
        return;
    const widget_thumbnail* source = source_tile ? source_tile : widget_thumbnail::widget_being_dragged.data();
    // Set before the load is queued, because on_local_thumb_loaded finds its tiles by this path.
    tile->path = absolute;
    if (source && source->kind != widget_thumbnail::cloud && !source->path.isEmpty()
        && QFileInfo(source->path).absoluteFilePath() == absolute && !source->image.isNull()) {
        tile->image = source->image;
        tile->update();
        return;
    }
    // The old image has to go, since on_local_thumb_loaded fills only tiles whose image is null.
    tile->image = vel::image_unified<vel::image_crossbreed>();
    preview_loader->queue_image_load(absolute, 150, 100);
    tile->update();
}

void nexo_asset_upload::on_local_thumb_loaded(const vel::image_unified<vel::image_freeimage>& image,
                                              const QString& path)
{
    if (destroying || !image || image.width() <= 0 || image.height() <= 0)
        return;
    vel::image_unified<vel::image_crossbreed> preview = image.to_crossbreed();
    preview.copy_file_info(image);
    // Tiles are looked up afresh, since jobs may have ended while the image loaded. If one file is
    // queued twice, both tiles get the preview.
    QList<widget_thumbnail*> tiles;
    if (current.tile)
        tiles.append(current.tile);
    for (const upload_job& job : std::as_const(queue))
        if (job.tile)
            tiles.append(job.tile);
    for (widget_thumbnail* tile : tiles) {
        if (tile->path != path || !tile->image.isNull())
            continue;
        tile->image = preview;
        tile->update();
    }
}

void nexo_asset_upload::cancel_thumb()
{
    // Works only as a slot: the clicked spinner comes from sender, and its parent is the job's
    // tile.
    auto* spinner = qobject_cast<progress_spinner*>(sender());
    if (!spinner)
        return;
    auto* tile = qobject_cast<widget_thumbnail*>(spinner->parentWidget());
    if (!tile)
        return;
    if (phase != idle && current.tile == tile)
        cancel();
    else
        cancel_queued(tile);
}

void nexo_asset_upload::cancel_queued(widget_thumbnail* tile)
{
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue.at(i).tile != tile)
            continue;
        // Taken out of the queue before the tile is discarded; the copy keeps the path for the
        // temporary file. The active job and phase are not touched.
        const upload_job job = queue.takeAt(i);
        if (bar)
            bar->detach_upload_slot(tile);
        nexo_asset::discard_thumbnail(tile);
        remove_temp_file(job.path);
        return;
    }
}

void nexo_asset_upload::remove_temp_file(const QString& path)
{
    // remove reports whether the path was recorded, so a second call for the same path does
    // nothing.
    if (temp_files.remove(path))
        QFile::remove(path);
}
