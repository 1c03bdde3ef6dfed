#include "nexo_file_bar.h"

#include "nexo_search_box.h"
#include "vel/ui/button_dark_flat.h"

// What the bar shows of the store's search and filters, and the header controls that change them.
// Until the store runs queries the bar shows the open folder's listing and keeps these hidden.

QString nexo_file_bar::query_search_text() const
{
    return {};
}

QString nexo_file_bar::query_folder_id() const
{
    return {};
}

int nexo_file_bar::query_filter_count() const
{
    return 0;
}

QList<vel::nexo::asset> nexo_file_bar::listed_assets() const
{
    return store ? store->open_folder_assets() : QList<vel::nexo::asset>();
}

bool nexo_file_bar::listing_complete() const
{
    return store && store->is_open_folder_complete();
}

bool nexo_file_bar::listing_final() const
{
    return store && store->is_open_folder_final();
}

void nexo_file_bar::refresh_listing()
{
    if (store)
        store->reread_open_folder();
}

QString nexo_file_bar::chosen_rendition_of(const QString&, const QString&) const
{
    return {};
}

void nexo_file_bar::update_search_box() {}

void nexo_file_bar::update_filter_button() {}

void nexo_file_bar::fill_recent_menu() {}

void nexo_file_bar::show_filter_menu() {}

void nexo_file_bar::show_recent_menu() {}

void nexo_file_bar::on_search_entered(const QString&) {}

void nexo_file_bar::on_search_cleared() {}

void nexo_file_bar::on_images_only_toggled(bool) {}

void nexo_file_bar::on_asset_query_changed()
{
    if (!store)
        return;
    update_search_box();
    update_filter_button();
    update_breadcrumb();
    apply_hint();
}
