// The tile menu of the asset bar: open a rendition, rename or delete the asset, and the bar's own
// entries (clear the query, refresh).
#include "nexo_file_bar.h"

#include "nexo_box.h"
#include "connector/nexo_client.h"
#include "connector/nexo_handle.h"
#include "nexo_store.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"
#include "vel/ui/quillon_dialog.h"
#include "widget_thumbnail.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace {

// Label of one rendition's entry. The extension is added in upper case only when the name does not
// contain it already in either case: name "Web" with extension "png" gives "Open Web (PNG)", while
// name "preview.PNG" gives "Open preview.PNG".
QString open_entry_text(const thumbnail_origin::rendition_entry& r)
{
    if (!r.extension.isEmpty() && !r.name.contains(r.extension, Qt::CaseInsensitive))
        return nexo_file_bar::tr("Open %1 (%2)").arg(r.name, r.extension.toUpper());
    return nexo_file_bar::tr("Open %1").arg(r.name);
}

// Names from the DAM in a dialog's message stay plain text.
void make_message_plain(QDialog* dialog)
{
    // QLabel defaults to Qt::AutoText, which would render a name that looks like HTML as markup.
    // Only labels that exist at the time of the call are changed, so call this after the message
    // label has been made.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace

// Finds the visible tile under the cursor by mapping the global position into each tile's own
// coordinates. A click beside the tiles leaves hit null, and show_menu then offers just the bar's
// own entries.
void nexo_file_bar::contextMenuEvent(QContextMenuEvent* event)
{
    if (!store) {
        event->ignore();
        return;
    }
    widget_thumbnail* hit = nullptr;
    for (widget_thumbnail* tile : thumbnails())
        if (tile->isVisible() && tile->rect().contains(tile->mapFromGlobal(event->globalPos())))
            hit = tile;
    show_menu(hit, event->globalPos());
    event->accept();
}

// Builds the menu afresh for each click, so labels and enabled states match the store at that
// moment. The menu lives on the stack and is gone once this returns. The handlers test store again
// because they run later than the check at the top.
void nexo_file_bar::show_menu(widget_thumbnail* tile, const QPoint& global_pos)
{
    if (!store)
        return;
    QMenu menu(this);
    menu.setStyleSheet(menu_css());
    menu.setToolTipsVisible(true);
    if (tile && tile->kind == widget_thumbnail::cloud)
        add_open_entries(menu, tile);
    if (tile && tile->kind == widget_thumbnail::cloud)
        add_edit_entries(menu, tile);
    if (store->has_asset_query()) {
        // One action clears the whole query. The label names the search when there is search text,
        // even if filters are set as well, and the filters when there is none.
        const QString text = store->query().text.isEmpty() ? tr("Clear Filters") : tr("Clear Search");
        connect(menu.addAction(text), &QAction::triggered, this, [this] {
            if (store)
                store->clear_asset_query();
        });
    }
    QAction* refresh = menu.addAction(tr("Refresh"));
    // Refresh stays greyed out as long as the open state has no last folder.
    refresh->setEnabled(!store->open_state().last_folder_id.isEmpty());
    connect(refresh, &QAction::triggered, this, [this] {
        if (store)
            store->refresh_shown_assets();
    });
    vel::message_box::run_menu(&menu, global_pos);
}

// Adds the entry for the original and one for each rendition, followed by a separator; a tile
// without renditions gets none of them. An empty id stands for the original, so with no chosen
// rendition the check mark lands on "Open Original".
void nexo_file_bar::add_open_entries(QMenu& menu, widget_thumbnail* tile)
{
    if (tile->origin.renditions.isEmpty())
        return;
    const QString suffix = QFileInfo(tile->origin.name).suffix();
    const auto chosen = tile->chosen_rendition();
    const QString current = chosen ? chosen->id : QString();
    // The tile can be destroyed while the menu is open, so the handlers hold a guarded pointer and
    // do nothing once it is null.
    const QPointer<widget_thumbnail> guarded = tile;
    auto add = [&](const QString& text, const QString& id) {
        QAction* a = menu.addAction(text);
        if (id == current)
            a->setIcon(QIcon(QStringLiteral(":/images/check_green.png")));
        a->setEnabled(!tile->fetch_busy);
        connect(a, &QAction::triggered, this, [this, guarded, id] {
            if (!guarded)
                return;
            // The choice is recorded in the store under connection and asset id, and on the tile
            // itself, before the signal goes out, so that a directly connected slot already finds
            // the new rendition on the tile.
            if (store)
                store->set_chosen_rendition(guarded->origin.connection_id, guarded->origin.asset_id, id);
            guarded->set_chosen_rendition(id);
            emit thumbnail_open_requested(guarded, false);
        });
    };
    // QFileInfo::suffix() takes what follows the last dot: "photo.tif" gives "Open Original
    // (TIF)", and a name without a dot gives plain "Open Original".
    add(suffix.isEmpty() ? tr("Open Original") : tr("Open Original (%1)").arg(suffix.toUpper()), QString());
    for (const thumbnail_origin::rendition_entry& r : tile->origin.renditions)
        add(open_entry_text(r), r.id);
    menu.addSeparator();
}

// Offers rename and delete according to the capabilities of the listed asset. A capability that is
// absent reads as false, so its entry is left out. Uses store without a check and relies on
// show_menu having made it.
void nexo_file_bar::add_edit_entries(QMenu& menu, widget_thumbnail* tile)
{
    const vel::nexo::asset asset = shown_asset(tile);
    const bool can_rename = asset.capabilities.value(QStringLiteral("canRenameAsset")).toBool();
    const bool can_delete = asset.capabilities.value(QStringLiteral("canDeleteAsset")).toBool();
    if (!can_rename && !can_delete)
        return;
    const bool final_listing = store->is_shown_listing_final();
    // Both entries are greyed out while this tile has a change running or the listing is not
    // final. The tip explains the listing case alone; during a change it is empty.
    const bool enabled = !changing_thumbs.contains(QPointer<widget_thumbnail>(tile)) && final_listing;
    const QString tip = final_listing ? QString()
                        : store->query().text.isEmpty() ? tr("Available once the folder has loaded.")
                                                      : tr("Available once the search results have loaded.");
    const QString connection_id = tile->origin.connection_id;
    if (can_rename) {
        QAction* a = menu.addAction(tr("Rename Asset…"));
        a->setEnabled(enabled);
        a->setToolTip(tip);
        // The handler keeps copies of the connection id and the asset, so it does not depend on
        // the tile or on the listing staying as they are.
        connect(a, &QAction::triggered, this, [this, connection_id, asset] { rename_asset(connection_id, asset); });
    }
    if (can_delete) {
        QAction* a = menu.addAction(tr("Delete Asset…"));
        a->setEnabled(enabled);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, connection_id, asset] { delete_asset(connection_id, asset); });
    }
    menu.addSeparator();
}

// Looks up the tile's asset in the shown listing by id. The result is a default-constructed asset
// when there is no store or tile, when the tile belongs to another connection than the open one,
// or when the listing does not hold the asset.
vel::nexo::asset nexo_file_bar::shown_asset(const widget_thumbnail* tile) const
{
    if (!store || !tile || tile->origin.connection_id != store->open_connection_id())
        return {};
    for (const vel::nexo::asset& a : store->shown_assets())
        if (a.id == tile->origin.asset_id)
            return a;
    return {};
}

// Asks for a new base name, keeps the extension out of the user's hands, and passes the request to
// watch_asset_change. A cancelled dialog, a blank entry or an unchanged name sends no request.
void nexo_file_bar::rename_asset(const QString& connection_id, const vel::nexo::asset& asset)
{
    if (!client)
        return;
    // QMimeDatabase knows compound extensions: "scan.tar.gz" has the suffix "tar.gz", so the base
    // is the first 11 - 6 - 1 = 4 characters, "scan". For an unknown extension the suffix is empty
    // and the whole name is edited.
    const QString suffix = QMimeDatabase().suffixForFileName(asset.name);
    const QString base = suffix.isEmpty() ? asset.name : asset.name.left(asset.name.size() - suffix.size() - 1);
    QDialog dialog(window());
    QVBoxLayout* layout = start_quillon_dialog(&dialog, tr("Rename Asset"), tr("Rename to:"));
    auto* edit = new QLineEdit(base, &dialog);
    edit->setStyleSheet(line_edit_css());
    edit->selectAll();
    layout->addWidget(edit);
    button_round_quillon* ok = add_dialog_buttons(&dialog, layout, tr("OK"), true);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return;
    const QString typed = edit->text().trimmed();
    if (typed.isEmpty())
        return;
    // The suffix goes back on after trimming: typing " poster " for a "png" asset gives
    // "poster.png".
    const QString name = suffix.isEmpty() ? typed : typed + QLatin1Char('.') + suffix;
    if (name == asset.name)
        return;
    const QString asset_id = asset.id;
    watch_asset_change(client->rename_asset(connection_id, asset_id, name), connection_id, asset_id,
                       tr("Rename Asset"), tr("The asset could not be renamed."),
                       [this, connection_id, asset_id](vel::nexo::handle* h) {
                           if (!store)
                               return;
                           // The name in the answer counts, not the typed one. Without a usable
                           // name the asset is fetched again; with the same id the listed entry is
                           // renamed in place; under a different id the old entry no longer
                           // matches, so the listings are read again.
                           if (!h->asset || h->asset->name.isEmpty())
                               store->fetch_listed_asset(connection_id, asset_id);
                           else if (h->asset->id == asset_id)
                               store->rename_listed_asset(connection_id, asset_id, h->asset->name);
                           else
                               store->reread_asset_listings(connection_id, asset_id);
                       });
}

// Asks for confirmation, then sends the request and takes the asset out of the store's listing
// once it has succeeded. An asset without a name is shown by its id.
void nexo_file_bar::delete_asset(const QString& connection_id, const vel::nexo::asset& asset)
{
    if (!client)
        return;
    const QString shown = asset.name.isEmpty() ? asset.id : asset.name;
    QDialog dialog(window());
    QVBoxLayout* layout = start_quillon_dialog(
        &dialog, tr("Delete Asset?"),
        tr("Do you really want to delete this asset?") + QLatin1Char('\n') + shown + QStringLiteral("\n\n")
            + tr("Depending on the DAM, it goes to its trash or is deleted for good."));
    // Must follow start_quillon_dialog, which is given the message. Plain text also keeps the line
    // breaks around the name, which rich text would collapse into spaces.
    make_message_plain(&dialog);
    button_round_quillon* confirm = add_dialog_buttons(&dialog, layout, tr("Delete"), false);
    connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return;
    const QString asset_id = asset.id;
    watch_asset_change(client->delete_asset(connection_id, asset_id), connection_id, asset_id, tr("Delete Asset"),
                       tr("The asset could not be deleted."), [this, connection_id, asset_id](vel::nexo::handle*) {
                           if (store)
                               store->remove_listed_asset(connection_id, asset_id);
                       });
}

// Ties a rename or delete request to the tile's busy state and to the error box. A null handle is
// ignored. The tile is looked up by ids and may be missing; the request is then followed all the
// same, just without a busy tile.
void nexo_file_bar::watch_asset_change(vel::nexo::handle* h, const QString& connection_id, const QString& asset_id,
                                       const QString& title, const QString& error_text,
                                       std::function<void(vel::nexo::handle*)> on_success)
{
    if (!h)
        return;
    widget_thumbnail* found = find_thumb(connection_id, asset_id);
    // A tile that already shows a transfer is left alone, since marking it here would overwrite
    // that transfer's display and end_change would switch it off early.
    const QPointer<widget_thumbnail> tile = found && !found->transfer_active ? found : nullptr;
    set_thumb_changing(tile, true);
    connect(h, &vel::nexo::handle::succeeded, this, [on_success](vel::nexo::handle* done) {
        // deleteLater() waits for the event loop, so the handle is still valid while on_success
        // reads it.
        done->deleteLater();
        on_success(done);
    });
    // A cancelled change ends like a failure, without a box: the tile must not spin on.
    auto end_change = [this, tile](vel::nexo::handle* done) {
        done->deleteLater();
        if (tile) {
            changing_thumbs.removeAll(tile);
            tile->set_transfer_active(false);
        }
    };
    connect(h, &vel::nexo::handle::cancelled, this, end_change);
    connect(h, &vel::nexo::handle::failed, this, [this, end_change, title, error_text](vel::nexo::handle* done) {
        // The tile leaves its busy state before the box appears.
        end_change(done);
        // The handle's own message, if there is one, follows the general text after a blank line.
        const QString text = done->error_message.isEmpty() ? error_text
                                                           : error_text + QStringLiteral("\n\n") + done->error_message;
        nexo_box::show(window(), QMessageBox::Warning, title, text);
    });
}

// Marks a tile as having a change under way, which also greys out its edit entries in the menu.
// Removing the tile before appending keeps it in the list at most once.
void nexo_file_bar::set_thumb_changing(widget_thumbnail* tile, bool on)
{
    if (!tile)
        return;
    changing_thumbs.removeAll(QPointer<widget_thumbnail>(tile));
    if (on) {
        changing_thumbs.append(tile);
        tile->set_transfer_active(true);
        tile->set_transfer_cancellable(false);
        tile->set_transfer_fraction(-1);
    } else {
        tile->set_transfer_active(false);
    }
}
