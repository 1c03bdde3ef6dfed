/*
 * Turns the store's status into what the bar tells the user: a hint in place of tiles, a
 * breadcrumb, a busy icon and warning boxes. A status change recomputes hint and icon and then
 * lets waiting asset changes finish. The breadcrumb is rebuilt from the current query, the folder
 * and the hovered or selected tile; its full text is kept as a property on the label, and the
 * elided text is derived from that whenever the width matters. The hint shares the tile row with
 * the thumbnails, so it depends on which tiles are in the row at that moment.
 */
#include "nexo_file_bar.h"

#include "nexo_breadcrumb.h"
#include "connector/nexo_client.h"
#include "thumbnail_bar_icon.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"
#include "widget_thumbnail.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// DAM names are shown as they are: "<b>" stays text.
void plain_warning(QWidget* parent, const QString& title, const QString& text)
{
    vel::message_box box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    vel::message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::NoButton);
    vel::message_box::runMessageBox(&box);
}

} // namespace

// ---- hint ----

QString nexo_file_bar::hint() const
{
    // isHidden() looks at the label's own state, so a hint in a window that isn't on screen yet
    // still counts.
    return hint_label && !hint_label->isHidden() ? hint_label->text() : QString();
}

// Works down from the strongest reason: tiles in the bar mean no hint, then come a missing store,
// an access problem and finally the listing state.
QString nexo_file_bar::hint_text() const
{
    if (bar_has_thumbs())
        return {};
    if (!store)
        return tr("Log in to Nexo to start.");
    using access = nexo_store::screen::access;
    using listing = nexo_store::screen::listing;
    const nexo_store::screen s = store->status();
    if (s.access_state != access::ready)
        return store->access_text(s.access_state);
    const bool searching = !query_search_text().isEmpty();
    switch (s.listing_state) {
    case listing::loading:
    case listing::loading_more:
        return searching ? tr("Searching…") : tr("Loading folder…");
    // This is reached only while the bar has no tiles, so a listing already marked as shown is
    // still on its way into the row.
    case listing::shown:
        return tr("Loading folder…");
    case listing::empty:
        // An empty result is explained by the narrowest cause first: the search text, then other
        // query limits, then the provider's lack of folders, and only then an empty folder.
        if (searching)
            return tr("This search returned no results.");
        if (store->has_asset_query())
            return tr("Nothing in this folder matches the filters.");
        if (store->selected_provider_item().folder_navigation_disabled)
            return tr("Search results");
        return tr("This folder is empty.");
    case listing::no_images:
        // With a query active the text doesn't blame the folder, since images may be there but not
        // match.
        return store->has_asset_query() ? tr("No images found.") : tr("No images in this folder.");
    case listing::failed:
        return searching ? tr("Search failed.") : tr("Path not available.");
    case listing::connection_failed:
        return tr("Connection failed.");
    default:
        return tr("Log in to Nexo to start.");
    }
}

void nexo_file_bar::ensure_hint_label()
{
    if (hint_label)
        return;
    hint_label = new QLabel(this);
    hint_label->setTextFormat(Qt::PlainText);
    hint_label->setFixedHeight(76);
    hint_label->setMinimumWidth(85);
    hint_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hint_label->setAlignment(Qt::AlignCenter);
    hint_label->setWordWrap(false);
    hint_label->setContentsMargins(0, 0, 0, 0);
    hint_label->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
}

void nexo_file_bar::apply_hint()
{
    if (!thumbnail_row)
        return;
    QString text = hint_text();
    // Covers an access text that comes back empty, so a bar without tiles still says something.
    if (text.isEmpty() && !bar_has_thumbs())
        text = tr("Loading folder…");
    const bool shown = !text.isEmpty();
    // Skips the work only if text, visibility and place all agree. The place matters because
    // place_thumbs empties the row and takes the label out of it without hiding it.
    if (hint_label && hint_label->text() == text && hint_label->isVisibleTo(this) == shown
        && (!shown || thumbnail_row->indexOf(hint_label) >= 0))
        return;
    ensure_hint_label();
    hint_label->clear();
    // The text is set even when the label is about to be hidden, so the comparison above finds it
    // unchanged next time.
    hint_label->setText(text);
    if (shown)
        hint_label->setFixedWidth(std::max(QFontMetrics(hint_label->font()).horizontalAdvance(text), 69) + 16);
    hint_label->setVisible(shown);
    if (shown && thumbnail_row->indexOf(hint_label) < 0)
        insert_before_stretch(hint_label);
}

void nexo_file_bar::refresh_hint()
{
    apply_hint();
}

// ---- breadcrumb ----

void nexo_file_bar::refresh_breadcrumb()
{
    update_breadcrumb();
}

QString nexo_file_bar::breadcrumb_text() const
{
    // Read from the property, because the label's own text may be shortened.
    return breadcrumb ? breadcrumb->property("label_full_text").toString() : QString();
}

void nexo_file_bar::update_breadcrumb()
{
    if (!breadcrumb || !store)
        return;
    nexo_breadcrumb::parts p;
    p.connection_label = store->open_connection_label();
    p.search_text = query_search_text();
    if (!p.search_text.isEmpty()) {
        // A search names a folder only when the query is tied to one; a search without a folder id
        // leaves the path empty.
        if (!query_folder_id().isEmpty())
            p.folder_path = store->folder_display_path(query_folder_id());
    } else if (!store->selected_provider_item().folder_navigation_disabled) {
        p.folder_path = folder_path();
    }
    p.filter_count = query_filter_count();
    p.total = store->shown_asset_count();
    p.loaded = int(listed_assets().size());
    p.file_name = shown_file_name();
    // The property has to be set before elide_breadcrumb, which reads it back.
    breadcrumb->setProperty("label_full_text", nexo_breadcrumb::full_text(p));
    elide_breadcrumb();
}

void nexo_file_bar::elide_breadcrumb()
{
    if (!breadcrumb)
        return;
    const QString full = breadcrumb->property("label_full_text").toString();
    const int w = breadcrumb->contentsRect().width();
    // Under 9 pixels, as can happen before the first layout, eliding would leave nothing useful,
    // so the full text is set. Otherwise the start is cut and the end stays readable.
    const QString shown = w < 9 ? full : QFontMetrics(breadcrumb->font()).elidedText(full, Qt::ElideLeft, w);
    if (breadcrumb->text() != shown)
        breadcrumb->setText(shown);
}

QString nexo_file_bar::folder_path() const
{
    if (!store)
        return {};
    const QString open_id = store->open_state().last_folder_id;
    const QString path = store->folder_display_path(open_id);
    // While a recent folder is being opened the store may not know its path yet. The pending path
    // fills in, but only if it belongs to the open folder.
    if (path.isEmpty() && !store->pending_recent_folder().folder_path.isEmpty()
        && store->pending_recent_folder().folder_id == open_id)
        return store->pending_recent_folder().folder_path;
    return path;
}

QString nexo_file_bar::shown_file_name() const
{
    // The hovered cloud tile wins over the main view; an asset without a name is shown by its id.
    if (hovered_thumb && hovered_thumb->kind == widget_thumbnail::cloud)
        return hovered_thumb->origin.name.isEmpty() ? hovered_thumb->origin.asset_id : hovered_thumb->origin.name;
    // With a cloud main view the selected cloud tile gives the name, and workspace_crumb is used
    // only for the other view.
    if (main_view_cloud) {
        widget_thumbnail* selected = widget_thumbnail::widget_thumbnail_selected;
        return selected && selected->kind == widget_thumbnail::cloud ? selected->origin.name : QString();
    }
    return workspace_crumb;
}

void nexo_file_bar::set_main_view(bool cloud)
{
    main_view_cloud = cloud;
    // A switch in either direction drops the old name, so set_workspace_crumb has to come after
    // set_main_view.
    workspace_crumb.clear();
    update_breadcrumb();
}

void nexo_file_bar::set_workspace_crumb(const QString& name)
{
    workspace_crumb = name;
    update_breadcrumb();
}

void nexo_file_bar::set_hovered_thumbnail(widget_thumbnail* tile)
{
    // Null is accepted and means no tile is hovered; the same tile again costs no rebuild.
    if (tile == hovered_thumb.data())
        return;
    hovered_thumb = tile;
    update_breadcrumb();
}

void nexo_file_bar::sync_hover(QWidget* w)
{
    if (!w || w != thumbnail_host)
        return;
    // Looks the tile up from the real cursor position, so it also catches tiles that moved under a
    // resting mouse.
    widget_thumbnail* tile = thumb_under_cursor(QCursor::pos());
    if (tile) {
        if (tile != hovered_thumb.data()) {
            hovered_thumb = tile;
            update_breadcrumb();
        }
        return;
    }
    // Only a tile in this row is dropped here; a hovered tile outside it stays, as this host can't
    // tell whether the mouse left it.
    if (hovered_thumb && thumbnail_row->indexOf(hovered_thumb.data()) >= 0) {
        hovered_thumb.clear();
        update_breadcrumb();
    }
}

// ---- busy icon and status ----

void nexo_file_bar::sync_icon()
{
    if (!busy_icon)
        return;
    using listing = nexo_store::screen::listing;
    // A connection refresh counts as busy by itself, even without a store, and its tooltip wins
    // over the loading one.
    bool busy = connection_refresh;
    if (store) {
        const listing l = store->status().listing_state;
        busy = busy || l == listing::loading || l == listing::loading_more;
    }
    busy_icon->set_busy(busy);
    busy_icon->setToolTip(connection_refresh ? tr("Refreshing Connection") : busy ? tr("Loading folder…") : QString());
}

void nexo_file_bar::set_connection_refresh(bool on)
{
    // Switching on twice does nothing, while switching off again still falls through and updates
    // the icon.
    if (connection_refresh == on && on)
        return;
    const bool changed = connection_refresh != on;
    connection_refresh = on;
    // The hint is recomputed only when a refresh ends, so it doesn't change as the refresh starts.
    if (changed && !on)
        apply_hint();
    sync_icon();
}

void nexo_file_bar::on_status_changed()
{
    apply_hint();
    sync_icon();
    // Changes held back until the listing was final get their next chance here.
    finish_listed_changes();
}

void nexo_file_bar::on_session_state(const QVariantMap&)
{
    // Without a session the empty connection id sends show_assets down its replace path with no
    // assets, which discards the cloud tiles.
    if (client && client->has_nexo_session())
        apply_hint();
    else
        show_assets(QString(), {}, false, true);
}

// ---- errors ----

void nexo_file_bar::show_cloud_error(nexo_store::cloud_error error)
{
    if (!store)
        return;
    switch (error) {
    case nexo_store::cloud_error::path_not_available:
        warn_missing_path();
        break;
    case nexo_store::cloud_error::dam_not_available:
        warn_missing_dam();
        break;
    case nexo_store::cloud_error::connection_failed:
        apply_hint();
        // The box appears only when a recent folder was being opened; in other cases the hint
        // alone reports the failure.
        if (!store->pending_recent_folder().provider_id.isEmpty())
            plain_warning(window(), tr("Connection failed"), tr("Nexo could not be reached."));
        break;
    }
}

void nexo_file_bar::warn_missing_path()
{
    // Updated before the box opens, so the bar already shows the new state behind it.
    apply_hint();
    const QString path = unavailable_path();
    plain_warning(window(), tr("Path not available"),
                  path.isEmpty() ? tr("The selected cloud folder could not be opened.")
                                 : tr("The selected cloud folder could not be opened:\n\n%1").arg(path));
}

void nexo_file_bar::warn_missing_dam()
{
    const QString name = dam_name_for_error();
    plain_warning(window(), tr("DAM not available"),
                  name.isEmpty() ? tr("This DAM is not available.") : tr("This DAM is not available:\n\n%1").arg(name));
}

QString nexo_file_bar::unavailable_path() const
{
    // The store's own error path comes first, then the recent folder being opened, then the open
    // folder. The store must be set; show_cloud_error has checked it.
    if (!store->error_path().isEmpty())
        return store->error_path();
    if (!store->pending_recent_folder().folder_path.isEmpty())
        return store->pending_recent_folder().folder_path;
    return folder_path();
}

QString nexo_file_bar::dam_name_for_error() const
{
    // A recent folder being opened is what failed, so its provider is named ahead of the open
    // connection, by its raw id if no label is known.
    const nexo_store::pending_folder& pending = store->pending_recent_folder();
    if (!pending.provider_id.isEmpty()) {
        const QString label = recent_provider_label(pending.provider_id);
        return label.isEmpty() ? pending.provider_id : label;
    }
    const QString provider =
        store->open_provider_id().isEmpty() ? store->last_connection_provider() : store->open_provider_id();
    QString name = store->open_connection_label();
    if (const QString label = recent_provider_label(provider); !label.isEmpty())
        name = label;
    // The order is the label from the recent folders, then the connection's label, then the plain
    // provider id.
    return name.isEmpty() ? provider : name;
}

QString nexo_file_bar::recent_provider_label(const QString& provider_id) const
{
    for (const auto& recent : store->recent_folders())
        if (recent.provider_id == provider_id && !recent.provider_label.isEmpty())
            return recent.provider_label;
    return {};
}
