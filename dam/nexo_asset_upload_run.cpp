#include "nexo_asset_upload.h"

QString outcome_text(const QString& code, bool replacing)
{
    if (code == QLatin1String("usage"))
        return nexo_asset_upload::tr("The upload could not be started.");
    if (code == QLatin1String("provider_unavailable"))
        return replacing ? nexo_asset_upload::tr("This DAM cannot replace files.")
                         : nexo_asset_upload::tr("This DAM cannot accept uploads.");
    if (code == QLatin1String("reauth_required"))
        return nexo_asset_upload::tr("Log in to Nexo again to upload.");
    return replacing ? nexo_asset_upload::tr("The file could not be replaced.")
                     : nexo_asset_upload::tr("The file could not be uploaded.");
}

void nexo_asset_upload::pump() {}
void nexo_asset_upload::show_busy(int) {}
void nexo_asset_upload::start_refresh() {}
void nexo_asset_upload::on_refresh(vel::nexo::handle*, bool) {}
void nexo_asset_upload::on_refresh_ok(vel::nexo::handle*) {}
void nexo_asset_upload::on_refresh_fail(vel::nexo::handle*) {}
void nexo_asset_upload::start_process() {}
bool nexo_asset_upload::prepare_launch(nexo_upload::request&) { return false; }
void nexo_asset_upload::on_upload_progress(int) {}
void nexo_asset_upload::on_upload_succeeded(const nexo_upload::result&) {}
void nexo_asset_upload::on_upload_failed(const QString&, const QString&) {}
void nexo_asset_upload::on_helper_log(const QString&) {}
void nexo_asset_upload::fail_current(const QString&, const QString&, const QString&) {}
void nexo_asset_upload::complete_current(const completion&) {}
void nexo_asset_upload::cancel() {}
void nexo_asset_upload::prune_sessions() {}
