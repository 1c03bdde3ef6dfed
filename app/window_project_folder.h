#pragma once

#include "vel/image/image_unified_freeimage.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QFileInfoList>
#include <QFileSystemWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

class MainWindow;
class QAbstractButton;
class QDropEvent;
class QHBoxLayout;
class QMenu;
class QMimeData;
class QSettings;
class QWidget;
class thumbnail_bar_icon;
class widget_thumbnail;

namespace vel {
class background_image_loader_freeimage;
class button_dark;
class button_dark_flat;
class label;
class scrollarea_with_events;
} // namespace vel

// The window's project folder: the local thumbnail bar and its listing, the folder watching that
// opens newcomers, the tile selection, marks and breadcrumb, the files written into the folder and
// the intake of drops and pastes. The window reaches it through MainWindow's entry points.
class window_project_folder : public QObject
{
    Q_OBJECT

public:
    explicit window_project_folder(MainWindow& window);
    ~window_project_folder() override;

    // The project (save) folder; empty when none is set.
    const QString& project_folder() const { return project_folder_; }
    // Earlier project folders, newest first, as the recent-folders menu lists them.
    const QStringList& recent_project_folders() const { return recent_project_folders_; }
    // The folders the watcher reports changes of.
    QStringList watched_folders() const { return folder_watcher.directories(); }

    // Settings: the project folder ("dir_save") and the recent folders ("project_folder_previous").
    void load_settings(const QSettings& settings);
    void save_project_folder(QSettings& settings) const;
    void save_recent_folders(QSettings& settings) const;
    // Makes the folder (ending in "/") the project folder: first of the recent folders, watched
    // and listed; `path` is the file shown from it.
    void switch_project_folder(const QString& folder, const QString& path);
    // True when the folder differs from the current project folder, whose loads then go.
    bool leaves_project_folder(const QString& folder) const;
    // A saved picture's folder becomes the project folder without being watched.
    void set_save_folder(const QString& folder);

    // Thumbnail bar and folder watching
    QWidget* setup_layout_thumbnail_bar();
    void update_thumbnail_bar();
    void newcomer_detector(bool only_remember);
    void set_newcomer_detector_path(const QString& folder);
    // Starts the periodic rescan, remembers the folder's files and lists them.
    void start_watching();
    void update_menu_project_folder();
    void warn_folder_change_during_ai_processing();
    void apply_transfer_arrow_setting();
    // While false, the detector neither scans nor opens files (the window writes results meanwhile).
    bool newcomer_detection_enabled() const { return newcomer_detection_enabled_; }
    void set_newcomer_detection_enabled(bool enabled) { newcomer_detection_enabled_ = enabled; }
    // A file the window wrote itself: no newcomer for the next scan, and no change to follow.
    void note_own_file(const QString& path);
    // A new file the window wrote into its project folder in one piece: the next scan takes it as
    // a newcomer at once, without waiting for it to stop growing. A project folder that had gone
    // and that the write made again is watched and listed again. False when the file's folder
    // cannot be watched, so that the caller tells the user where the file went.
    bool note_written_file(const QString& path);
    // The file's bytes were replaced: its tile reads the thumbnail again.
    void reload_thumbnail(const QString& path);
    // The periodic rescan, for tests that count its runs.
    const QTimer& newcomer_timer() const { return newcomer_timer_; }
    QList<widget_thumbnail*> local_row_tiles() const;
    // True while thumbnails of the folder are still loading or its tiles still being made.
    bool thumbnails_pending() const { return !pending_thumbnails.isEmpty() || tiles_to_make; }

    // Widgets of the bar that the tour and the window's event filter point at.
    QWidget* bar() const { return local_bar; }
    QAbstractButton* select_folder_button() const;
    QAbstractButton* recent_folders_menu_button() const;
    QAbstractButton* fold_button() const;
    vel::scrollarea_with_events* thumbnail_scroll() const { return local_thumbnail_scroll; }
    thumbnail_bar_icon* bar_icon() const { return local_bar_icon; }
    vel::label* breadcrumb_label() const { return local_breadcrumb_label; }
    // True when the widget holds the tiles of the local row.
    bool is_local_row(const QWidget* widget) const;

    // Tile selection, marks and breadcrumb
    QList<QPointer<widget_thumbnail>> get_selected_thumbnails() const;
    void deselect_thumbnails();
    void assign_selected_thumbnail(QPointer<widget_thumbnail> tile);
    void mark_thumbnail_for_multi_edit(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers);
    void open_cloud_asset_in_view(widget_thumbnail* tile, bool keep_marks);
    bool draw_bt_press_checks();
    void update_local_breadcrumb();
    void sync_thumbnail_breadcrumb_hover(QWidget* row, QPoint cursor);
    // The tile whose name the breadcrumb shows; null for none.
    void set_hovered_thumbnail(widget_thumbnail* tile);
    widget_thumbnail* hovered_thumbnail() const;
    // Index of the tile whose gap-widened range holds the point, -1 for none.
    static int tile_hit_by(const QList<QRect>& tiles, QPoint point);

    // Project folder files
    // True when a usable project folder is set or has just been chosen.
    bool validate_dir_save();
    // Makes the folder the project folder: watched and listed.
    void use_project_folder(const QString& folder);

    // Drop and paste intake
    void load_mime(const QMimeData* data, Qt::KeyboardModifiers modifiers);
    void setFileDragHovering(bool on);
    bool file_drag_hovering() const { return file_drag_hovering_; }
    // True while the copy cursor follows the modifier keys of a drag.
    bool file_drag_cursor_polling() const;
    void applyIncomingFileDropAction(QDropEvent* event);
    // The window's drop: reference slots, cloud tiles and the local bar take theirs, the rest loads.
    void drop(QDropEvent* event);
    // The view widget's drop: reference slots and cloud tiles open in the view, the rest loads.
    void view_drop(QDropEvent* event);

private:
    // What a scan compares of a file to tell whether it changed.
    struct file_state
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const file_state&) const = default;
    };
    static file_state state_of(const QFileInfo& file);
    // The folder's pictures as the bar lists them, by name.
    static QDir image_listing_dir(const QString& folder);
    // The watched folder that went away and is back is watched again.
    void watch_returned_folder();
    bool watches(const QString& folder) const;
    // Files of the scan that changed since they were taken: each waits until a scan finds it as the
    // scan before did; those that have come to rest are taken (newcomers, changed files).
    void take_settled_files(const QHash<QString, file_state>& found, const QSet<QString>& present, bool only_remember,
                            QStringList& newcomers, QStringList& changed);
    // A file that came to rest with new content: its tile reads it again and, `in_view`, the view
    // shows it anew when it shows that file.
    void follow_changed_file(const QString& path, bool in_view);
    // The thumbnails held back while their files were being written are asked for once they are done.
    void release_thumbnail(const QString& path);
    // Names in the folder that no listing of the program can hold are logged, once each.
    void log_unlisted_names(const QString& folder);
    bool make_missing_tiles();
    // The tile of the file in the view becomes the selected one, scrolled into view.
    void select_shown_tile();
    void follow_renamed_file(const QString& old_path, const QString& new_path);
    void follow_gone_file(const QFileInfoList& previous);
    void handle_loaded_thumbnail(const vel::image_unified<vel::image_freeimage>& image, const QString& path,
                                 QSize full_size);
    void sync_local_bar_icon();
    void select_project_folder();
    void on_local_bar_fold_clicked();
    void show_local_bar_context_menu(const QPoint& pos);
    // Folder of a recent-folders entry: the entry itself when it is a folder, else the folder of its file.
    static QString folder_of_recent_entry(const QString& entry);
    void on_local_thumbnail_clicked(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers);
    void clear_thumbnail_breadcrumb_hover(widget_thumbnail* tile);
    // The folder chosen in the folder dialog; empty when cancelled.
    QString ask_project_folder();
    void updateFileDragCopyCursorFromModifiers();
    // True when the window point lies in the local thumbnail bar.
    bool inside_local_bar(QPoint window_point) const;
    // Copy (Ctrl) or Alt held, from the given and the current keyboard modifiers.
    static bool copy_modifier_held(Qt::KeyboardModifiers modifiers);

    MainWindow& window;

    QString project_folder_;
    QStringList recent_project_folders_;
    QFileSystemWatcher folder_watcher;
    QTimer newcomer_timer_;
    bool newcomer_detection_enabled_ = true;
    vel::background_image_loader_freeimage* thumbnail_loader = nullptr;

    // Thumbnail bar, its folder listing and the tile states
    QWidget* local_bar = nullptr;
    QWidget* local_bar_header = nullptr;
    QWidget* local_bar_body = nullptr;
    thumbnail_bar_icon* local_bar_icon = nullptr;
    vel::label* local_breadcrumb_label = nullptr;
    QHBoxLayout* local_thumbnail_layout = nullptr;
    vel::scrollarea_with_events* local_thumbnail_scroll = nullptr;
    vel::button_dark* recent_folders_button = nullptr;
    vel::button_dark* select_project_folder_button = nullptr;
    vel::button_dark_flat* local_bar_fold_button = nullptr;
    QMenu* project_folder_menu = nullptr;
    // The box the bar.s thumbnails are scaled into.
    static constexpr QSize thumbnail_box{150, 100};
    QSet<QString> pending_thumbnails;
    // Files of the listing still without a tile, and whether a turn to make them is on its way.
    bool tiles_to_make = false;
    bool tiles_scheduled = false;
    QMap<QString, int> thumbnail_ratings;
    QString rated_folder;
    QFileInfoList last_listing;
    // The files as the detector took them (opened, remembered, followed), the previous scan's
    // states, and the files found that have not come to rest since they appeared or changed.
    QHash<QString, file_state> known_files;
    QHash<QString, file_state> last_scan;
    QSet<QString> unsettled;
    // Tiles whose thumbnail waits until their file has come to rest.
    QSet<QString> held_thumbnails;
    // The folder set_newcomer_detector_path() watches, to be watched again when it comes back.
    QString watched_folder;
    QSet<QString> logged_unlisted;
    QPointer<widget_thumbnail> hovered_thumbnail_;

    // Drag hover over the window or the view
    bool file_drag_hovering_ = false;
    bool file_drag_copy_cursor_shown = false;
    QTimer* file_drag_cursor_timer = nullptr;
};
