#include "nexo_asset_upload.h"

// The intake's own part of the listing events: waiting drops look again.
void nexo_asset_upload::on_browse(const QString&, const QList<vel::nexo::folder>&, const QList<vel::nexo::asset>&,
                                  bool, bool)
{
    schedule_waiting();
}

void nexo_asset_upload::on_loading_more(bool)
{
    schedule_waiting();
}

void nexo_asset_upload::on_cloud_error(nexo_store::cloud_error)
{
    schedule_waiting();
}

void nexo_asset_upload::keep_ghost(widget_thumbnail*, const QString&, const QString&, const QString&) {}
void nexo_asset_upload::retire_ghost(widget_thumbnail*) {}
void nexo_asset_upload::retire_ghosts(const QString&, const QList<vel::nexo::asset>&, bool) {}
void nexo_asset_upload::select_uploaded() {}
void nexo_asset_upload::start_confirm(const QString&, const QString&) {}
bool nexo_asset_upload::confirm_folder_is_current() const { return false; }
void nexo_asset_upload::remember_confirm_asset(const vel::nexo::asset&) {}
void nexo_asset_upload::restart_confirm_reread() {}
void nexo_asset_upload::finish_confirm(bool) {}
