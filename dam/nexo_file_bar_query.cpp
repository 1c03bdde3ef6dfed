/*
 * Passes questions about the query, the listing and the chosen rendition straight to the store and
 * keeps no copy; without a store the answers are empty, zero or false.
 */
#include "nexo_file_bar.h"

#include "nexo_search_box.h"
#include "vel/ui/button_dark_flat.h"

// What the bar shows of the store's search and filters, and the header controls that change them.

QString nexo_file_bar::query_search_text() const
{
    return store ? store->query().text : QString();
}

QString nexo_file_bar::query_folder_id() const
{
    return store ? store->query().folder_id : QString();
}

int nexo_file_bar::query_filter_count() const
{
    // Container sizes are 64-bit in Qt 6, hence the cast to int.
    return store ? int(store->query().filter_ids.size()) : 0;
}

QList<vel::nexo::asset> nexo_file_bar::listed_assets() const
{
    return store ? store->shown_assets() : QList<vel::nexo::asset>();
}

bool nexo_file_bar::listing_complete() const
{
    return store && store->is_shown_listing_complete();
}

bool nexo_file_bar::listing_final() const
{
    return store && store->is_shown_listing_final();
}

void nexo_file_bar::refresh_listing()
{
    if (store)
        store->refresh_shown_assets();
}

QString nexo_file_bar::chosen_rendition_of(const QString& connection_id, const QString& asset_id) const
{
    return store ? store->chosen_rendition(connection_id, asset_id) : QString();
}

// Redraws each part of the bar that depends on the query: search box, filter button, breadcrumb
// and hint.
void nexo_file_bar::on_asset_query_changed()
{
    if (!store)
        return;
    update_search_box();
    update_filter_button();
    update_breadcrumb();
    apply_hint();
}
