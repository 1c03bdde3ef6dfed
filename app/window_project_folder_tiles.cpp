#include "window_project_folder.h"

#include "main_window.h"

#include "dam/dam_settings.h"
#include "dam/nexo_file_bar.h"
#include "dam/widget_thumbnail.h"
#include "thumbnail_listing.h"
#include "thumbnail_tile_row.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/ui/scrollarea_with_events.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <utility>

void window_project_folder::update_thumbnail_bar()
{
    if (project_folder_.isEmpty() || !local_thumbnail_layout)
        return;
    if (project_folder_ != rated_folder) {
        thumbnail_ratings.clear();
        rated_folder = project_folder_;
    }
    // Stars just given on a tile count at once, not only once its thumbnail is read again.
    for (widget_thumbnail* tile : local_row_tiles())
        if (tile->star_rating > 0 || thumbnail_ratings.contains(tile->path))
            thumbnail_ratings.insert(tile->path, tile->star_rating);
    QFileInfoList listing = image_listing_dir(project_folder_).entryInfoList();
    thumbnail_listing::sort_listing(
        listing,
        window.settings().value(dam_settings::thumbnail_sorting, dam_settings::thumbnail_sorting_default).toString(),
        thumbnail_ratings);

    if (listing != last_listing) {
        QSet<QString> listed;
        for (const QFileInfo& file : listing)
            listed.insert(file.absoluteFilePath());
        // Tiles of vanished files go (those of the last batch too, still hidden); the stretch stays.
        for (int i = 0; i < local_thumbnail_layout->count();) {
            QLayoutItem* item = local_thumbnail_layout->itemAt(i);
            auto* tile = qobject_cast<widget_thumbnail*>(item->widget());
            if (!item->widget() || (tile && (listed.contains(tile->path) || listing.contains(QFileInfo(tile->path))))) {
                ++i;
                continue;
            }
            QWidget* gone = item->widget();
            // A held thumbnail is never asked for: its tile is no longer awaited.
            if (tile && held_thumbnails.remove(tile->path))
                pending_thumbnails.remove(tile->path);
            delete local_thumbnail_layout->takeAt(i);
            if (gone) {
                gone->hide();
                gone->deleteLater();
            }
        }
        const QFileInfoList previous = std::exchange(last_listing, listing);
        make_missing_tiles();
        if (window.image_view().kind() == MainViewKind::local_file && !QFileInfo::exists(window.image_view().shown_file()))
            QTimer::singleShot(0, this, [this, previous] { follow_gone_file(previous); });
    }

    QTimer::singleShot(1, this, &window_project_folder::select_shown_tile);
}

// The listing's files without a tile get one, in the listing's order and a
// batch a turn: the first screenful is shown and its thumbnails asked for
// first, the rest follow on the next turns. True when the shown file's tile
// is among those made.
bool window_project_folder::make_missing_tiles()
{
    QSet<QString> have;
    for (const widget_thumbnail* tile : local_row_tiles())
        have.insert(tile->path);
    QHash<QString, int> place;
    QStringList paths;
    bool more = false;
    for (int p = 0; p < last_listing.size(); ++p) {
        const QString path = last_listing[p].absoluteFilePath();
        place.insert(path, p);
        if (have.contains(path))
            continue;
        if (paths.size() < thumbnail_tile_row::tiles_per_turn)
            paths << path;
        else
            more = true;
    }
    const QString shown = window.image_view().shown_file();
    thumbnail_tile_row::make_and_place(local_thumbnail_layout, paths, place, [this](widget_thumbnail* tile) {
        connect(tile, &widget_thumbnail::hover_entered, &window, &MainWindow::set_thumbnail_breadcrumb_hover);
        connect(tile, &widget_thumbnail::hover_left, &window, &MainWindow::on_thumbnail_hover_left);
        connect(tile, &widget_thumbnail::upload_requested, this, [this](widget_thumbnail* t) {
            if (window.dam().file_bar())
                window.dam().file_bar()->upload_file(t);
        });
        connect(tile, &widget_thumbnail::renamed, this, &window_project_folder::follow_renamed_file);
        // A rating changes the file, not its picture.
        connect(tile, &widget_thumbnail::tags_written, this, &window_project_folder::note_own_file);
        connect(tile, &widget_thumbnail::refresh_requested, this, &window_project_folder::update_thumbnail_bar);
        tile->on_click = [this, tile](const QString&) {
            on_local_thumbnail_clicked(tile, QGuiApplication::keyboardModifiers());
        };
        // A file still being written is read once it has come to rest.
        if (unsettled.contains(tile->path))
            held_thumbnails.insert(tile->path);
        else
            thumbnail_loader->queue_image_load(tile->path, thumbnail_box.width(), thumbnail_box.height());
        pending_thumbnails.insert(tile->path);
    });

    tiles_to_make = more;
    sync_local_bar_icon();
    if (more && !tiles_scheduled) {
        tiles_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            tiles_scheduled = false;
            if (!tiles_to_make || !local_thumbnail_layout)
                return;
            // The shown file's tile may be among those just made.
            if (make_missing_tiles())
                select_shown_tile();
        });
    }
    return paths.contains(shown);
}

void window_project_folder::select_shown_tile()
{
    if (window.image_view().kind() == MainViewKind::local_file) {
        for (widget_thumbnail* tile : local_row_tiles()) {
            if (tile->path == window.image_view().shown_file()) {
                assign_selected_thumbnail(tile);
                break;
            }
        }
    }
    if (local_thumbnail_scroll)
        local_thumbnail_scroll->update();
}

void window_project_folder::handle_loaded_thumbnail(const vel::image_unified<vel::image_freeimage>& image,
                                                    const QString& path, QSize full_size)
{
    for (widget_thumbnail* tile : local_row_tiles()) {
        if (tile->path != path)
            continue;
        tile->image = image.to_crossbreed();
        tile->image.copy_file_info(image);
        tile->load_failed = image.width() <= 0 || image.height() <= 0;
        tile->full_size = full_size;
        const auto rating = image.exif_tags.constFind(QStringLiteral("Rating"));
        if (rating != image.exif_tags.constEnd()) {
            tile->star_rating = thumbnail_listing::parse_rating_tag(*rating);
            thumbnail_ratings.insert(path, tile->star_rating);
        }
        tile->update();
        break;
    }
    if (local_thumbnail_scroll)
        local_thumbnail_scroll->update();
    if (pending_thumbnails.remove(path))
        sync_local_bar_icon();
    // Once all are in, the row is listed again (ratings may order it).
    if (!thumbnails_pending())
        update_thumbnail_bar();
}
