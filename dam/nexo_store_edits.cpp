// Listed-asset edits: a renamed, deleted or changed asset is changed in place where
// its listing is whole, and read again where it is not.
#include "nexo_store.h"

// Carries a rename, a removal or a freshly fetched copy of one asset into the folder listings held
// in memory and into the asset query. change_listed_asset finds the asset by id and hands the
// list, index and total to the caller's edit where the data is whole; a partial listing of the
// open folder or an unfinished query is requested again instead. The public edits then tell
// listeners through finish_listed_asset_change. If a single asset cannot be fetched,
// reread_asset_listings falls back to whole listings.
bool nexo_store::change_listed_asset(const QString& connection_id, const QString& asset_id,
                                     const asset_edit& edit)
{
    if (connection_id != open_connection_id_)
        return false;
    const QString open = open_folder_id();
    bool reread_open = false;
    for (auto it = listings.begin(); it != listings.end(); ++it) {
        const auto found = std::find_if(it->assets.cbegin(), it->assets.cend(),
                                        [&](const vel::nexo::asset& a) { return a.id == asset_id; });
        if (found == it->assets.cend())
            continue;
        // A folder being read is not edited, because the first page to arrive replaces its whole
        // entry and the edit would be lost with it.
        if (it->complete && !reading_folders.contains(it.key()))
            edit(it->assets, int(found - it->assets.cbegin()), it->total);
        else if (it.key() == open)
            reread_open = true;
    }
    // Runs after the loop, so no iterator into listings is live while the read sets its marks and
    // emits signals.
    const bool result = reread_open && reread_open_folder();
    if (!has_asset_query())
        return result;
    if (query_.running) {
        run_asset_query(true);
        return true;
    }
    const auto found = std::find_if(query_.assets.cbegin(), query_.assets.cend(),
                                    [&](const vel::nexo::asset& a) { return a.id == asset_id; });
    if (found == query_.assets.cend())
        return false;
    if (query_.complete) {
        edit(query_.assets, int(found - query_.assets.cbegin()), query_.total);
        return false;
    }
    run_asset_query(true);
    return true;
}

// Emits even when no list was touched, for instance when the connection is not the open one;
// read_again is then false.
void nexo_store::finish_listed_asset_change(const QString& connection_id, const QString& asset_id,
                                            bool read_again)
{
    emit listed_asset_changed(connection_id, asset_id, read_again);
    emit status_changed();
}

void nexo_store::rename_listed_asset(const QString& connection_id, const QString& asset_id,
                                     const QString& new_name)
{
    const bool read_again = change_listed_asset(
        connection_id, asset_id, [new_name](QList<vel::nexo::asset>& assets, int index, int&) {
            assets[index].name = new_name;
        });
    finish_listed_asset_change(connection_id, asset_id, read_again);
}

void nexo_store::remove_listed_asset(const QString& connection_id, const QString& asset_id)
{
    const bool read_again =
        change_listed_asset(connection_id, asset_id, [](QList<vel::nexo::asset>& assets, int index, int& total) {
            assets.removeAt(index);
            // shown_asset_count prefers a positive total to the list size, so 12 must become 11
            // here. A total of 0 stays 0 rather than turning into -1.
            if (total > 0)
                --total;
        });
    finish_listed_asset_change(connection_id, asset_id, read_again);
}

void nexo_store::fetch_listed_asset(const QString& connection_id, const QString& asset_id)
{
    if (!nexo_client) {
        reread_asset_listings(connection_id, asset_id);
        return;
    }
    QPointer<vel::nexo::handle> h = nexo_client->get_asset(connection_id, asset_id);
    if (!h) {
        reread_asset_listings(connection_id, asset_id);
        return;
    }
    connect(h, &vel::nexo::handle::succeeded, this, [this, connection_id, asset_id](vel::nexo::handle* done) {
        // deleteLater waits for the event loop, so the handle's asset can still be read below.
        done->deleteLater();
        if (!done->asset || done->asset->id != asset_id) {
            reread_asset_listings(connection_id, asset_id);
            return;
        }
        const vel::nexo::asset fetched = *done->asset;
        // The copy takes the old entry's index, so neither the order nor the total changes.
        const bool read_again = change_listed_asset(
            connection_id, asset_id,
            [fetched](QList<vel::nexo::asset>& assets, int index, int&) { assets[index] = fetched; });
        finish_listed_asset_change(connection_id, asset_id, read_again);
    });
    // Failure and cancellation both leave the asset's current data unknown, so both fall back to
    // reading the listings.
    auto ended_badly = [this, connection_id, asset_id](vel::nexo::handle* done) {
        done->deleteLater();
        reread_asset_listings(connection_id, asset_id);
    };
    connect(h, &vel::nexo::handle::failed, this, ended_badly);
    connect(h, &vel::nexo::handle::cancelled, this, ended_badly);
}

void nexo_store::reread_asset_listings(const QString& connection_id, const QString& asset_id)
{
    if (connection_id != open_connection_id_)
        return;
    const QString open = open_folder_id();
    bool open_holds_it = false;
    for (auto it = listings.begin(); it != listings.end(); ++it) {
        const bool holds = std::any_of(it->assets.cbegin(), it->assets.cend(),
                                       [&](const vel::nexo::asset& a) { return a.id == asset_id; });
        if (!holds)
            continue;
        // The open folder keeps its complete flag because it is read again right below, not on a
        // later load.
        if (it.key() == open)
            open_holds_it = true;
        else
            it->complete = false; // read again the next time the expanded folders are loaded
    }
    if (open_holds_it && has_asset_query())
        reread_open_folder();
    // Without a query the open folder is read even if its listing does not hold the asset.
    if (has_asset_query())
        run_asset_query(true);
    else
        reread_open_folder();
    emit listed_asset_changed(connection_id, asset_id, true);
}
