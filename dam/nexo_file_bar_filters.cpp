// The asset bar's search field, filter button and menu, "Show only images" and recent folders.
#include "nexo_file_bar.h"

#include "nexo_search_box.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/menu_helpers.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QMenu>

// Pulls the field's visibility, help and text from the store, so the search slots also call it to
// undo an entry the store turned down.
void nexo_file_bar::update_search_box()
{
    if (!store || !search_box)
        return;
    const nexo_store::provider_item item = store->selected_provider_item();
    // The field needs a provider that can search below a parent folder and whose folders can be
    // browsed; with either missing it is hidden.
    search_box->setVisible(item.supports_parent_id && !item.folder_navigation_disabled);
    search_box->set_help(item.help);
    // What the user is typing stays; a sidebar search is not this field's.
    if (!search_box->has_focus())
        search_box->show_text(store->query().scope == nexo_store::search_scope::open_folder ? store->query().text
                                                                                            : QString());
}

void nexo_file_bar::on_search_entered(const QString& text)
{
    // A false result means the new text was not taken, so the field goes back to the store's
    // query. While the field still has focus, update_search_box leaves the typed text alone.
    if (store && !store->set_search_text(text, nexo_store::search_scope::open_folder))
        update_search_box();
}

void nexo_file_bar::on_search_cleared()
{
    if (store && !store->set_search_text(QString(), nexo_store::search_scope::open_folder))
        update_search_box();
}

void nexo_file_bar::update_filter_button()
{
    if (!store || !filter_button)
        return;
    const nexo_store::provider_item item = store->selected_provider_item();
    const int active = int(store->query().filter_ids.size());
    // The badge is the number of chosen filter ids: three ids show "3", none leaves the button
    // without text.
    filter_button->setText(active >= 1 ? QString::number(active) : QString());
    filter_button->setVisible(!item.id.isEmpty());
    // Chosen filters keep the button enabled even when the store offers none, because the menu is
    // then still needed for "Clear Filters".
    const bool enabled = active > 0 || !store->available_filters().isEmpty();
    filter_button->setEnabled(enabled);
    QString tip;
    if (enabled)
        tip = tr("Filter");
    else if (store->status().listing_state == nexo_store::screen::listing::loading)
        tip = store->query().text.isEmpty() ? tr("Filters are available once the folder has loaded.")
                                          : tr("Filters are available once the search results have loaded.");
    else if (item.supports_parent_id && !item.folder_navigation_disabled)
        tip = tr("%1 doesn't support filters in folder.").arg(item.label);
    else
        tip = tr("%1 doesn't support filters or search in folder.").arg(item.label);
    filter_button->setToolTip(tip);
}

void nexo_file_bar::show_filter_menu()
{
    if (!store || !filter_button)
        return;
    QMenu menu(this);
    menu.setStyleSheet(menu_css());
    const QStringList chosen = store->query().filter_ids;
    for (const vel::nexo::search_filter& filter : store->available_filters()) {
        // A group without options is dropped before its separator and title are added, so the menu
        // gets no heading with nothing under it.
        if (filter.options.isEmpty())
            continue;
        if (!menu.isEmpty())
            menu.addSeparator();
        // The group title is a disabled action without data, which keeps it from being taken for
        // an option.
        menu.addAction(filter.name)->setEnabled(false);
        for (const vel::nexo::filter_option& o : filter.options) {
            // A negative count means there is no number to show: 12 gives "Name (12)", -1 gives
            // just "Name".
            QAction* a = menu.addAction(o.count >= 0 ? QStringLiteral("%1 (%2)").arg(o.name).arg(o.count) : o.name);
            const bool mine = chosen.contains(o.id);
            if (o.is_active || mine) {
                a->setIcon(QIcon(QStringLiteral(":/images/check_green.png")));
                a->setProperty("checked_option", true);
            }
            // Applied by the DAM itself, not by a pick here: shown, not choosable.
            a->setEnabled(!(o.is_active && !mine));
            // The id travels with the action and is what the pick is resolved from after the menu
            // closes.
            a->setData(o.id);
        }
    }
    QAction* clear = nullptr;
    if (!chosen.isEmpty()) {
        menu.addSeparator();
        clear = menu.addAction(tr("Clear Filters"));
    }
    QAction* picked =
        vel::message_box::run_menu(&menu, filter_button->mapToGlobal(QPoint(0, filter_button->height())));
    // The store is tested again because time has passed with the menu open.
    if (!picked || !store)
        return;
    // clear stays null when nothing was chosen, and picked is not null here, so the two can't
    // match by accident.
    if (picked == clear)
        store->set_filter_ids({});
    else if (picked->data().isValid())
        store->set_filter_ids(store->filter_ids_after_pick(picked->data().toString()));
}

void nexo_file_bar::on_images_only_toggled(bool on)
{
    if (!store)
        return;
    // The flag must be stored first: show_assets reads it back from the store to decide which
    // assets get a tile.
    store->set_show_only_images(on);
    show_assets(store->open_connection_id(), store->shown_assets(), false, store->is_shown_listing_complete());
}

QString nexo_file_bar::recent_menu_text(const nexo_store_state::recent_folder& folder) const
{
    // The provider label is the fallback; a connection that is still listed under the same id
    // gives its current name instead.
    QString label = folder.provider_label;
    if (store && !folder.connection_id.isEmpty())
        for (const nexo_store::connection_entry& c : store->connections())
            if (c.connection_id == folder.connection_id) {
                label = c.name;
                break;
            }
    // Both values go into one arg call, so a "%1" or "%2" inside a name is not replaced in turn. A
    // folder without a path is shown by its id.
    return QStringLiteral("%1 / %2").arg(label, folder.folder_path.isEmpty() ? folder.folder_id : folder.folder_path);
}

void nexo_file_bar::fill_recent_menu()
{
    if (!recent_menu || !store)
        return;
    recent_menu->clear();
    recent_menu->addAction(tr("Recent cloud folders"))->setEnabled(false);
    const QString tip = store->recent_folders().isEmpty() ? tr("No recent path available") : tr("Recent cloud folders");
    if (recent_button)
        recent_button->setToolTip(tip);
    if (store->recent_folders().isEmpty()) {
        recent_menu->addAction(tip)->setEnabled(false);
        return;
    }
    for (int i = 0; i < store->recent_folders().size(); ++i) {
        QAction* a = add_elided_action(recent_menu, recent_menu_text(store->recent_folders()[i]), Qt::ElideMiddle);
        // The row is an index into the store's recent folders and holds only while that list keeps
        // its order.
        a->setProperty("row", i);
        connect(a, &QAction::triggered, this, &nexo_file_bar::open_recent_from_sender);
    }
}

void nexo_file_bar::show_recent_menu()
{
    if (!recent_menu || !recent_button)
        return;
    // Refilled before each showing, so the rows stored in the actions match the current list.
    fill_recent_menu();
    vel::message_box::run_menu(recent_menu, recent_button->mapToGlobal(QPoint(0, recent_button->height())));
}

void nexo_file_bar::open_recent_from_sender()
{
    auto* action = qobject_cast<QAction*>(sender());
    // sender() is null unless a signal led here, so a direct call does nothing.
    if (!store || !action)
        return;
    bool ok = false;
    const int row = action->property("row").toInt(&ok);
    // The list may have become shorter since the menu was filled, so the row is checked against
    // its present size.
    if (!ok || row < 0 || row >= store->recent_folders().size())
        return;
    // Copied, so the values passed on don't depend on the list entry if opening the folder changes
    // the list.
    const nexo_store_state::recent_folder folder = store->recent_folders()[row];
    // Two or more names are joined, as in "Ads > Spring"; with fewer, the stored folder path is
    // used.
    const QString path = folder.folder_name_path.size() < 2 ? folder.folder_path
                                                            : folder.folder_name_path.join(QStringLiteral(" > "));
    store->open_recent_folder(folder.provider_id, folder.folder_id, folder.folder_id_path, path,
                              folder.connection_id);
}
