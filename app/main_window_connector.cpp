#include "main_window.h"

#include "prompts/GeneratedImageNames.h"
#include "prompt_ui/PromptBox.h"
#include "dam/main_view_clock.h"
#include "dam/nexo_asset_fetch.h"
#include "dam/nexo_asset_identity.h"
#include "dam/nexo_file_bar.h"
#include "dam/nexo_sidebar.h"
#include "project_file_writer.h"
#include "prompt_ui/widget_reference.h"
#include "dam/widget_thumbnail.h"

#include "vel/core/run_off_gui_thread.h"
#include "vel/core/safe_path.h"
#include "vel/core/write_failure.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/ui/ask_replace.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

const QString download_fallback_name = QStringLiteral("nexo_download");

// A name from the DAM as one file name of the project folder.
QString workspace_name(const QString& name)
{
    return vel::safe_path_component(name, download_fallback_name);
}

bool lies_directly_in(const QString& folder, const QString& path)
{
    return vel::path_lies_inside(folder, path)
        && QDir(QFileInfo(path).absolutePath()) == QDir(QFileInfo(folder).absoluteFilePath());
}

// Where a download for the project folder goes; empty when it would leave the folder.
QString workspace_target(const QString& folder, const QString& file_name, bool replace, bool* replaced)
{
    const QString name = workspace_name(file_name);
    QString target = replace ? MainWindow::existing_file_in_folder(folder, name) : QString();
    *replaced = !target.isEmpty();
    if (target.isEmpty())
        target = vel::uniqueNumberedFilePath(folder, name);
    return lies_directly_in(folder, target) ? target : QString();
}

} // namespace

void MainWindow::connect_connector_signals()
{
    if (nexo_asset_fetch) {
        connect(nexo_asset_fetch, &::nexo_asset_fetch::view_bytes_ready, this, &MainWindow::accept_cloud_view_file);
        connect(nexo_asset_fetch, &::nexo_asset_fetch::reference_bytes_ready, this,
                &MainWindow::accept_cloud_reference_file);
        connect(nexo_asset_fetch, &::nexo_asset_fetch::workspace_bytes_ready, this,
                &MainWindow::accept_cloud_workspace_file);
        connect(nexo_asset_fetch, &::nexo_asset_fetch::view_wait_finished, this, &MainWindow::finish_cloud_view_wait);
    }
    if (nexo_sidebar)
        connect(nexo_sidebar, &::nexo_sidebar::collapsed_changed, this, &MainWindow::on_nexo_collapsed);
    if (!nexo_file_bar)
        return;
    connect(nexo_file_bar, &::nexo_file_bar::collapsed_changed, this, &MainWindow::on_nexo_collapsed);
    connect(nexo_file_bar, &::nexo_file_bar::selection_changed, this, &MainWindow::on_cloud_selection);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_open_requested, this,
            &MainWindow::on_thumbnail_open_requested);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_download_requested, this,
            &MainWindow::download_cloud_asset_to_workspace);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_hover_entered, this,
            &MainWindow::set_thumbnail_breadcrumb_hover);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_hover_left, this, &MainWindow::on_thumbnail_hover_left);
}

void MainWindow::accept_cloud_view_file(const QString& connection_id, const QByteArray& bytes,
                                        const QString& name, widget_thumbnail* tile)
{
    const QPointer<widget_thumbnail> guarded(tile);
    // Any change of the view while the picture decodes (another asset, a local file) wins over it.
    const QDateTime asked = main_view_clock ? main_view_clock->last_change() : QDateTime();
    using picture = vel::image_unified<vel::image_freeimage>;
    vel::run_off_gui_thread(
        this,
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
            if (image.width() <= 0 || image.height() <= 0) {
                vel::message_box::information(this, tr("Nexo"), tr("This file is not a supported image."));
                finish_cloud_view_wait(false);
                return;
            }
            show_cloud_image_in_view(std::move(image), name);
            deselect_thumbnails();
            if (guarded)
                assign_selected_thumbnail(guarded);
            remember_open_cloud_folder(connection_id);
        });
}

void MainWindow::accept_cloud_reference_file(widget_reference* slot, const QByteArray& bytes, const QString& name)
{
    if (!slot)
        return;
    slot->loadImageFromData(bytes, name, [window = QPointer<MainWindow>(this)](bool taken) {
        if (!taken && window)
            vel::message_box::information(window, tr("Nexo"), tr("This file is not a supported image."));
    });
}

void MainWindow::accept_cloud_workspace_file(const QString& connection_id, const QByteArray& bytes,
                                             const QString& file_name, const QString& crumb, bool stale,
                                             bool replace)
{
    bool replaced = false;
    const QString project_folder = folder_concern->project_folder();
    const QString target =
        project_folder.isEmpty() ? QString() : workspace_target(project_folder, file_name, replace, &replaced);
    QString failed;
    int error = 0;
    if (target.isEmpty() || !project_file_writer::write_bytes_replacing_file(target, bytes, &failed, {}, &error)) {
        const QString named = !failed.isEmpty()  ? failed
                              : !target.isEmpty() ? target
                                                  : QDir(project_folder).filePath(workspace_name(file_name));
        QString text = tr("Could not write:\n\n%1").arg(named);
        if (!target.isEmpty())
            text += QStringLiteral("\n\n") + vel::write_failure_reason(QFileInfo(target).absolutePath(), error, bytes.size());
        vel::message_box::information(this, tr("Nexo"), text);
        return;
    }
    // The window's own write is no newcomer: a late download stays unopened, a current one opens once.
    folder_concern->note_own_file(target);
    update_thumbnail_bar();
    if (replaced)
        folder_concern->reload_thumbnail(target);
    if (stale)
        return;
    do_load_image(target, false);
    if (nexo_file_bar)
        nexo_file_bar->set_workspace_crumb(crumb);
    remember_open_cloud_folder(connection_id);
}

void MainWindow::on_nexo_collapsed()
{
    if (nexo_toggle_button && nexo_sidebar && nexo_file_bar)
        nexo_toggle_button->setChecked(nexo_sidebar->is_collapsed() || nexo_file_bar->is_collapsed());
    // The view's size changes with the panels.
    QTimer::singleShot(1, this, [this] { update_image(QRect()); });
}

void MainWindow::on_cloud_selection(widget_thumbnail* tile)
{
    assign_selected_thumbnail(QPointer<widget_thumbnail>(tile));
}

void MainWindow::on_thumbnail_open_requested(widget_thumbnail* tile, bool mark)
{
    if (mark)
        mark_thumbnail_for_multi_edit(tile, QGuiApplication::keyboardModifiers());
    else
        open_cloud_asset_in_view(tile, false);
}

void MainWindow::download_cloud_asset_to_workspace(widget_thumbnail* tile)
{
    if (!tile || tile->kind != widget_thumbnail::cloud || tile->transfer_active || !nexo_asset_fetch)
        return;
    const QPointer<widget_thumbnail> guarded(tile);
    // Choosing a folder runs a dialog, during which the tile may go.
    if (!validate_dir_save() || !guarded || folder_concern->project_folder().isEmpty())
        return;
    const QString name = workspace_name(nexo_asset::workspace_file_name(nexo_asset::asset_from(tile->origin)));
    const QString existing = existing_file_in_folder(folder_concern->project_folder(), name);
    if (existing.isEmpty()) {
        nexo_asset_fetch->start_for_workspace(tile, false);
        return;
    }
    const int answer =
        ask_replace(this, tr("File already exists"),
                    tr("\"%1\" already exists in the local folder.").arg(QFileInfo(existing).fileName()), true, true);
    // The tile may have gone, or started a transfer, while the question was open.
    if (!guarded || guarded->transfer_active || answer == 0)
        return;
    nexo_asset_fetch->start_for_workspace(guarded, answer == 1);
}

bool MainWindow::download_cloud_asset_to_reference(widget_thumbnail* tile, widget_reference* slot)
{
    if (!slot || !nexo_asset_fetch)
        return false;
    return nexo_asset_fetch->start_for_reference(tile, slot);
}

void MainWindow::set_thumbnail_breadcrumb_hover(widget_thumbnail* tile)
{
    folder_concern->set_hovered_thumbnail(tile);
}

void MainWindow::on_thumbnail_hover_left(widget_thumbnail* tile)
{
    if (tile)
        sync_thumbnail_breadcrumb_hover(tile->parentWidget(), QCursor::pos());
}

void MainWindow::place_nexo_logo_toggle()
{
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    QWidget* tabs = prompt_box ? prompt_box->findChild<QWidget*>(QStringLiteral("variantTabContainer")) : nullptr;
    if (!nexo_toggle_button || !tabs)
        return;
    // Centred on the prompt box's tab row, at the header's left edge.
    const int y = prompt_box->geometry().bottom() - tabs->height() / 2 - nexo_toggle_button->height() / 2 + 1;
    nexo_toggle_button->move(0, y);
    nexo_toggle_button->raise();
    nexo_toggle_button->show();
}

void MainWindow::make_nexo_toggle_button(QWidget* header_content)
{
    nexo_toggle_button = construct_untitled_button_dark_flat(header_content);
    nexo_toggle_button->setCheckable(true);
    nexo_toggle_button->setChecked(false);
    nexo_toggle_button->setToolTip(tr("Show or hide Connected Assets"));
    nexo_toggle_button->set_type(QStringLiteral("blank"));
    nexo_toggle_button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}")
                                      + ui_color::tooltip_css());
    const QImage collapse_image(QStringLiteral(":/images/connected_assets_collapse.png"));
    const QImage expand_image(QStringLiteral(":/images/connected_assets_expand.png"));
    nexo_toggle_button->setFixedSize(collapse_image.size() / 2);
    nexo_toggle_button->custom_paint = [this, collapse_image, expand_image](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(nexo_toggle_button->rect(), nexo_toggle_button->isChecked() ? expand_image : collapse_image);
    };
    connect(nexo_toggle_button, &QPushButton::clicked, this, &MainWindow::on_nexo_toggle_clicked);
}

void MainWindow::on_nexo_toggle_clicked()
{
    if (tour.current_step() >= 0) {
        nexo_toggle_button->setChecked(false);
        return;
    }
    const bool c = nexo_toggle_button->isChecked();
    if (nexo_sidebar)
        nexo_sidebar->set_collapsed(c);
    if (nexo_file_bar)
        nexo_file_bar->set_collapsed(c);
    QTimer::singleShot(1, this, [this] { update_image(); });
}
