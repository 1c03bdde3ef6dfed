/*
 * Forwards to the uploader's members so that tests can drive and inspect it without going through
 * the user interface. A test takes the uploader from a bar with of() and passes it to the other
 * functions. The accessors that return references expose the live members, so a write through them
 * changes the uploader itself and the reference must not outlive it. The drag flags and the drop
 * index come back as copies and can only be read.
 */
#pragma once

#include "dam/nexo_asset_upload.h"
#include "dam/nexo_file_bar.h"

#include <QMimeData>

// What the uploader's tests reach inside it.
class nexo_asset_upload_test_access
{
public:
    using self = nexo_asset_upload;

    // Dereferences the bar's uploader without a check, so the bar must already have one.
    static self& of(nexo_file_bar& bar) { return *bar.asset_upload(); }

    // Drop intake.
    static QString refusal(const self& u) { return u.refusal(); }
    static self::connection_credentials credentials_for(const self& u, const QString& connection_id)
    {
        return u.credentials_for(connection_id);
    }
    static QString dropped_local_file(const QMimeData* data, bool own_drag)
    {
        return self::dropped_local_file(data, own_drag);
    }
    static bool is_acceptable_drop(const QMimeData* data, bool own_drag)
    {
        return self::is_acceptable_drop(data, own_drag);
    }
    static self::name_clash find_name_clash(const QString& name, const QList<vel::nexo::asset>& assets,
                                            const QStringList& pending)
    {
        return self::find_name_clash(name, assets, pending);
    }
    // The middle argument is fixed at null, so a test chooses just the path and ask_name.
    static void request_upload(self& u, const QString& path, bool ask_name)
    {
        u.request_upload(path, nullptr, ask_name);
    }
    static QList<self::upload_job>& queue(self& u) { return u.queue; }
    static QList<self::waiting_upload>& waiting(self& u) { return u.waiting; }
    static QSet<QString>& temp_files(self& u) { return u.temp_files; }
    // A plain int that callers compare with the uploader's own constants, as
    // nexo_upload_fixture::jobs() does with idle.
    static int& phase(self& u) { return u.phase; }
    static self::upload_job& current(self& u) { return u.current; }
    static bool drag_active(const self& u) { return u.drag_active; }
    static bool drag_refused(const self& u) { return u.drag_refused; }
    static int drop_index(const self& u) { return u.drop_index; }

    // Run and follow-up.
    static QHash<QString, QString>& session_ids(self& u) { return u.session_ids; }
    static QSet<QString>& replaced_keys(self& u) { return u.replaced_keys; }
    static QList<self::ghost_entry>& ghosts(self& u) { return u.ghosts; }
    static QString& select_asset(self& u) { return u.select_asset; }
    // Writable, so a test can set its own timeout in place of the uploader's value.
    static int& ghost_timeout_ms(self& u) { return u.ghost_timeout_ms; }
    static void keep_ghost(self& u, widget_thumbnail* tile, const QString& connection_id, const QString& folder_id,
                           const QString& asset_id)
    {
        u.keep_ghost(tile, connection_id, folder_id, asset_id);
    }
};
