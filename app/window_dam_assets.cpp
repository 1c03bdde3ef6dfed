/*
 * Brings cloud assets into the window: into the main view, into a reference slot, or as a file in
 * the project folder. The accept methods take bytes that have already arrived, while the two
 * download methods check the preconditions and hand the transfer to nexo_asset_fetch. Names pass
 * through workspace_name before they become file names. Decoding and dialogs let other events run
 * in between, so tiles are held by QPointer and the state is tested again afterwards.
 */
#include "window_dam.h"

#include "main_window.h"
#include "project_file_writer.h"

#include "dam/main_view_clock.h"
#include "dam/nexo_asset_fetch.h"
#include "dam/nexo_asset_identity.h"
#include "dam/nexo_file_bar.h"
#include "dam/widget_thumbnail.h"
#include "prompt_ui/widget_reference.h"
#include "prompts/GeneratedImageNames.h"

#include "vel/core/run_off_gui_thread.h"
#include "vel/core/safe_path.h"
#include "vel/core/write_failure.h"
#include "vel/ui/ask_replace.h"
#include "vel/ui/message_box.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

const QString download_fallback_name = QStringLiteral("nexo_download");

// A name from the DAM as one file name of the project folder.
QString workspace_name(const QString& name)
{
    return vel::safe_path_component(name, download_fallback_name);
}

// The second test compares the parent folder, because lying inside alone would also accept
// subfolders: for the folder /p, /p/a.png passes and /p/sub/a.png does not.
bool lies_directly_in(const QString& folder, const QString& path)
{
    return vel::path_lies_inside(folder, path)
        && QDir(QFileInfo(path).absolutePath()) == QDir(QFileInfo(folder).absoluteFilePath());
}

// Where a download for the project folder goes; empty when it would leave the folder.
QString workspace_target(const QString& folder, const QString& file_name, bool replace, bool* replaced)
{
    const QString name = workspace_name(file_name);
    // With replace set but no such file in the folder, target stays empty and the numbered name
    // below is used, so *replaced is true only when an existing file was really found.
    QString target = replace ? MainWindow::existing_file_in_folder(folder, name) : QString();
    *replaced = !target.isEmpty();
    if (target.isEmpty())
        target = vel::uniqueNumberedFilePath(folder, name);
    return lies_directly_in(folder, target) ? target : QString();
}

} // namespace

void window_dam::accept_cloud_view_file(const QString& connection_id, const QByteArray& bytes, const QString& name,
                                        widget_thumbnail* tile)
{
    const QPointer<widget_thumbnail> guarded(tile);
    // Any change of the view while the picture decodes (another asset, a local file) wins over it.
    const QDateTime asked = main_view_clock ? main_view_clock->last_change() : QDateTime();
    using picture = vel::image_unified<vel::image_freeimage>;
    // The first lambda captures nothing but the bytes, so the decoding touches neither the window
    // nor the tile; everything that does waits for the second lambda.
    vel::run_off_gui_thread(
        &window,
        [bytes] {
            picture image;
            image.loadFromData(bytes, vel::exif_tag_map());
            return image;
        },
        [this, connection_id, name, guarded, asked](picture image) {
            if (main_view_clock && main_view_clock->is_stale(asked)) {
                finish_cloud_view_wait(false);
                return;
            }
            // The result of loadFromData is not looked at; an image without width or height is
            // what marks bytes that could not be decoded.
            if (image.width() <= 0 || image.height() <= 0) {
                vel::message_box::information(&window, MainWindow::tr("Nexo"),
                                              MainWindow::tr("This file is not a supported image."));
                finish_cloud_view_wait(false);
                return;
            }
            window.show_cloud_image_in_view(std::move(image), name);
            // The old selection is cleared first, so the tile of the shown picture can become the
            // selected one, provided it still exists.
            window.deselect_thumbnails();
            if (guarded)
                window.assign_selected_thumbnail(guarded);
            remember_open_cloud_folder(connection_id);
        });
}

void window_dam::accept_cloud_reference_file(widget_reference* slot, const QByteArray& bytes, const QString& name)
{
    if (!slot)
        return;
    // The callback holds the window by QPointer instead of capturing this, as the slot may answer
    // after the window has gone.
    slot->loadImageFromData(bytes, name, [window = QPointer<MainWindow>(&window)](bool taken) {
        if (!taken && window)
            vel::message_box::information(window, MainWindow::tr("Nexo"),
                                          MainWindow::tr("This file is not a supported image."));
    });
}

void window_dam::accept_cloud_workspace_file(const QString& connection_id, const QByteArray& bytes,
                                             const QString& file_name, const QString& crumb, bool stale,
                                             bool replace)
{
    bool replaced = false;
    const QString project_folder = window.folder().project_folder();
    // A missing project folder gives an empty target, which the test below treats like a failed
    // write, so both end in the same message.
    const QString target =
        project_folder.isEmpty() ? QString() : workspace_target(project_folder, file_name, replace, &replaced);
    QString failed;
    int error = 0;
    if (target.isEmpty() || !project_file_writer::write_bytes_replacing_file(target, bytes, &failed, {}, &error)) {
        // Names the most exact path known: the one the writer reported, else the target, else the
        // place the file would have had.
        const QString named = !failed.isEmpty()  ? failed
                              : !target.isEmpty() ? target
                                                  : QDir(project_folder).filePath(workspace_name(file_name));
        QString text = MainWindow::tr("Could not write:\n\n%1").arg(named);
        // Without a target no write was tried and error is still 0, so there is no reason to add.
        if (!target.isEmpty())
            text += QStringLiteral("\n\n")
                    + vel::write_failure_reason(QFileInfo(target).absolutePath(), error, bytes.size());
        vel::message_box::information(&window, MainWindow::tr("Nexo"), text);
        return;
    }
    // The window's own write is no newcomer: a late download stays unopened, a current one opens once.
    window.folder().note_own_file(target);
    window.update_thumbnail_bar();
    // A replaced file keeps its path, so its thumbnail has to be told to load again.
    if (replaced)
        window.folder().reload_thumbnail(target);
    // A stale download is still written and listed; only the view, the crumb and the remembered
    // cloud folder stay as they are.
    if (stale)
        return;
    window.do_load_image(target, false);
    if (nexo_file_bar)
        nexo_file_bar->set_workspace_crumb(crumb);
    remember_open_cloud_folder(connection_id);
}

void window_dam::download_cloud_asset_to_workspace(widget_thumbnail* tile)
{
    if (!tile || tile->kind != widget_thumbnail::cloud || tile->transfer_active || !nexo_asset_fetch)
        return;
    const QPointer<widget_thumbnail> guarded(tile);
    // Choosing a folder runs a dialog, during which the tile may go.
    if (!window.validate_dir_save() || !guarded || window.folder().project_folder().isEmpty())
        return;
    // Cleaned the same way as in workspace_target, since a file written earlier can be found only
    // under its cleaned name.
    const QString name = workspace_name(nexo_asset::workspace_file_name(nexo_asset::asset_from(tile->origin)));
    const QString existing = MainWindow::existing_file_in_folder(window.folder().project_folder(), name);
    if (existing.isEmpty()) {
        nexo_asset_fetch->start_for_workspace(tile, false);
        return;
    }
    // Answer 0 stops here, 1 asks the transfer to replace the file, and any other answer starts it
    // without replacing.
    const int answer = ask_replace(
        &window, MainWindow::tr("File already exists"),
        MainWindow::tr("\"%1\" already exists in the local folder.").arg(QFileInfo(existing).fileName()), true, true);
    // The tile may have gone, or started a transfer, while the question was open.
    if (!guarded || guarded->transfer_active || answer == 0)
        return;
    nexo_asset_fetch->start_for_workspace(guarded, answer == 1);
}

bool window_dam::download_cloud_asset_to_reference(widget_thumbnail* tile, widget_reference* slot)
{
    if (!slot || !nexo_asset_fetch)
        return false;
    return nexo_asset_fetch->start_for_reference(tile, slot);
}
