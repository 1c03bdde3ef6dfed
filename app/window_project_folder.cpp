/*
 * Keeps the project folder, its recent list and the bar that shows its files, and moves the view
 * along when the shown file is renamed or disappears. The menu, the folder button and
 * validate_dir_save() all end in use_project_folder(), which loads the folder through the window.
 * switch_project_folder() then brings the loads, settings, recent list, menu, watcher and bar over
 * to the new folder, in an order that matters. The handlers through which the user changes folder
 * refuse while generation is locked. The bar's widgets are null until setup_layout_thumbnail_bar()
 * has run, and several methods test for that.
 */
#include "window_project_folder.h"

#include "main_window.h"

#include "app_settings.h"
#include "dam/dam_settings.h"
#include "dialog_settings.h"
#include "dam/nexo_file_bar.h"
#include "dam/thumbnail_bar_icon.h"
#include "dam/widget_thumbnail.h"
#include "window_styles.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/image_file_name_filters.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/desktop_launcher.h"
#include "vel/ui/file_dialog.h"
#include "vel/ui/label.h"
#include "vel/ui/menu_helpers.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/widget_image_area.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// The sum of the parts stacked in the bar: 24 for the header and 100 for the thumbnail row. Change
// them together.
constexpr int bar_height = 124;
// What is left when header and body are hidden: a strip in which the fold button can still be
// clicked.
constexpr int folded_bar_height = 12;

} // namespace

// Lists plain files with a picture name, sorted by name; subfolders and symbolic links are left
// out.
QDir window_project_folder::image_listing_dir(const QString& folder)
{
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDot | QDir::NoDotDot);
    dir.setSorting(QDir::Name);
    dir.setNameFilters(vel::imageFileNameFilters());
    return dir;
}

namespace {

void style_canvas(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    // The #name selector keeps the rule on this widget; without it, the background and border
    // would pass to its children as well.
    widget->setStyleSheet(
        QStringLiteral("#%1{background-color:%2;border:none;}").arg(name, ui_color::css(ui_color::canvas)));
    fill_widget_background(widget, ui_color::canvas);
}

vel::button_dark* make_icon_button(QWidget* parent, const QString& image, const QString& tip)
{
    auto* button = new vel::button_dark(parent);
    button->setToolTip(tip);
    bind_tinted_icon_button(button, QImage(image));
    return button;
}

// Entries may name a folder or a file in it: "/pics/a.png" and "/pics/" both give "/pics". QDir
// drops the trailing slash.
QString folder_of_entry(const QString& entry)
{
    const QFileInfo info(entry);
    return QDir(info.isDir() ? info.absoluteFilePath() : info.absolutePath()).absolutePath();
}
} // namespace

window_project_folder::window_project_folder(MainWindow& window)
    : window(window),
      thumbnail_loader(new vel::background_image_loader_freeimage(0, this))
{
    // The queued connection runs the handler from the event loop of this object's thread,
    // whichever thread the loader emits from, so widgets are touched only there.
    connect(thumbnail_loader, &vel::background_image_loader_freeimage::signal_image_loaded_with_size, this,
            &window_project_folder::handle_loaded_thumbnail, Qt::QueuedConnection);
    // A change reported by the watcher starts a scan at once; the timer below starts the same scan
    // without waiting for a report.
    connect(&folder_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        log_unlisted_names(folder);
        newcomer_detector(false);
    });
    connect(&newcomer_timer_, &QTimer::timeout, this, [this] { newcomer_detector(false); });
    // Each start gives one scan, so the periodic rescan goes on only when the timer is started
    // again.
    newcomer_timer_.setSingleShot(true);
}

window_project_folder::~window_project_folder()
{
    // Drops the waiting loads while the members of this object still exist.
    thumbnail_loader->cancel_pending();
}

void window_project_folder::load_settings(const QSettings& settings)
{
    // Fills the fields only: nothing is watched or listed yet. A missing key gives an empty
    // string, which means no project folder.
    project_folder_ = settings.value(QStringLiteral("dir_save")).toString();
    recent_project_folders_ =
        MainWindow::normalised_recent_folders(settings.value(QStringLiteral("project_folder_previous")).toStringList());
}

void window_project_folder::save_project_folder(QSettings& settings) const
{
    // This key and the one in save_recent_folders() must match those in load_settings(), or the
    // values are lost at the next start.
    settings.setValue(QStringLiteral("dir_save"), project_folder_);
}

void window_project_folder::save_recent_folders(QSettings& settings) const
{
    settings.setValue(QStringLiteral("project_folder_previous"), recent_project_folders_);
}

bool window_project_folder::leaves_project_folder(const QString& folder) const
{
    // The comparison goes through QFileInfo and not through the strings, so "/pics" and "/pics/"
    // count as the same folder. With no project folder set there is nothing to leave, and the
    // answer is false.
    return !project_folder_.isEmpty() && QFileInfo(folder_of_entry(project_folder_)) != QFileInfo(folder);
}

void window_project_folder::switch_project_folder(const QString& folder, const QString& path)
{
    // Has to be asked before project_folder_ changes below, since it compares with the old folder.
    // Opening another file of the same folder keeps the loads that are under way.
    if (leaves_project_folder(folder)) {
        thumbnail_loader->cancel_pending();
        // Cancelled loads never deliver: the old folder's tiles are no longer awaited.
        pending_thumbnails.clear();
        held_thumbnails.clear();
        tiles_to_make = false;
        // Comes after the sets and the flag are cleared, because the busy state is worked out from
        // them.
        sync_local_bar_icon();
    }
    window.settings().setValue(app_settings::path_image_loaded, folder);

    // Cuts the final "/": "/pics/2024/" becomes "/pics/2024". A folder passed without that slash
    // would lose its last letter.
    const QString bare = folder.chopped(1);
    // Takes out the folder's earlier entry, so that it moves to the front and is not listed twice.
    // An entry that names a file, such as "/pics/2024/a.png", matches its folder too.
    for (int i = 0; i < recent_project_folders_.size(); ++i) {
        if (QFileInfo(folder_of_entry(recent_project_folders_[i])) == QFileInfo(bare)) {
            recent_project_folders_.removeAt(i);
            break;
        }
    }
    recent_project_folders_.prepend(bare);
    // Each call adds at most one entry, so one removal holds the limit: a new folder on top of ten
    // makes eleven, and the oldest goes.
    if (recent_project_folders_.size() > 10)
        recent_project_folders_.removeLast();
    update_menu_project_folder();
    // The folder is the project folder before the watcher's first scan, so that the scan and the
    // rebuild list the new folder, not the old one.
    project_folder_ = folder_of_entry(recent_project_folders_.first());
    set_newcomer_detector_path(folder);
    window.settings().setValue(app_settings::image_loaded, path);
    // Comes last, when the folder, the watcher and the remembered file all belong to the new
    // folder.
    update_thumbnail_bar();
}

void window_project_folder::set_save_folder(const QString& folder)
{
    project_folder_ = folder;
}

QAbstractButton* window_project_folder::select_folder_button() const
{
    return select_project_folder_button;
}

QAbstractButton* window_project_folder::recent_folders_menu_button() const
{
    return recent_folders_button;
}

QAbstractButton* window_project_folder::fold_button() const
{
    return local_bar_fold_button;
}

bool window_project_folder::is_local_row(const QWidget* widget) const
{
    // The first test matters before the bar is built: a widget without a layout would otherwise
    // match, null being equal to null.
    return local_thumbnail_layout && widget && widget->layout() == local_thumbnail_layout;
}

// Builds the bar without a parent and returns it for the caller to place. Header and body are
// stacked in a layout, while the fold button lies freely on top.
QWidget* window_project_folder::setup_layout_thumbnail_bar()
{
    local_bar = new QWidget();
    style_canvas(local_bar, QStringLiteral("widget_local_bar"));
    auto* outer = new QVBoxLayout(local_bar);
    outer->setObjectName(QStringLiteral("layout_outer"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    local_bar->setFixedHeight(bar_height);
    local_bar->setContextMenuPolicy(Qt::CustomContextMenu);

    local_bar_header = new QWidget(local_bar);
    style_canvas(local_bar_header, QStringLiteral("widget_local_bar_header"));
    local_bar_header->setFixedHeight(24);
    auto* header_row = new QHBoxLayout(local_bar_header);
    header_row->setContentsMargins(10, 4, 10, 0);
    header_row->setSpacing(8);
    local_bar_icon = new thumbnail_bar_icon(QStringLiteral(":/images/icon_local_storage.png"), local_bar_header, true);
    header_row->addWidget(local_bar_icon);
    local_breadcrumb_label = new vel::label(tr("Local Assets"), local_bar_header);
    local_breadcrumb_label->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
    local_breadcrumb_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    local_breadcrumb_label->setMinimumWidth(0);
    // Ignored together with a minimum width of 0 lets a long path take the spare room without
    // forcing the window wider.
    local_breadcrumb_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    prepare_breadcrumb_label(local_breadcrumb_label);
    header_row->addWidget(local_breadcrumb_label, 1);
    outer->addWidget(local_bar_header);

    // Has to exist before update_menu_project_folder() is called below, which returns at once
    // while the menu is null.
    project_folder_menu = new QMenu(&window);
    project_folder_menu->setToolTipsVisible(true);

    local_bar_body = new QWidget(local_bar);
    style_canvas(local_bar_body, QStringLiteral("widget_local_bar_body"));
    auto* body_row = new QHBoxLayout(local_bar_body);
    body_row->setContentsMargins(8, 0, 0, 0);
    body_row->setSpacing(4);
    auto* side = new QWidget(local_bar_body);
    style_canvas(side, QStringLiteral("widget_local_bar_side"));
    // The side margins of 4 leave 15 of the 23 pixels for the buttons; the height equals that of
    // the thumbnail row.
    side->setFixedSize(23, 100);
    auto* side_column = new QVBoxLayout(side);
    side_column->setContentsMargins(4, 0, 4, 0);
    side_column->setSpacing(8);
    side_column->addStretch();
    recent_folders_button = make_icon_button(side, QStringLiteral(":/images/icon_folder_tree.png"), tr("Recent folders"));
    select_project_folder_button =
        make_icon_button(side, QStringLiteral(":/images/icon_folder.png"), tr("Select project folder"));
    side_column->addWidget(recent_folders_button, 0, Qt::AlignHCenter);
    side_column->addWidget(select_project_folder_button, 0, Qt::AlignHCenter);
    side_column->addStretch();
    body_row->addWidget(side, 0, Qt::AlignVCenter);

    local_thumbnail_scroll = new vel::scrollarea_with_events(local_bar_body);
    local_thumbnail_scroll->setFixedHeight(100);
    local_thumbnail_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tiles form a single row. Hiding the vertical bar alone would still let the wheel move
    // it, so it is disabled too.
    local_thumbnail_scroll->verticalScrollBar()->setEnabled(false);
    local_thumbnail_scroll->setObjectName(QStringLiteral("scrollarea_widget"));
    local_thumbnail_scroll->setStyleSheet(QStringLiteral("QScrollArea#scrollarea_widget{background-color:%1;border:none;}")
                                              .arg(ui_color::css(ui_color::canvas)));
    local_thumbnail_scroll->horizontalScrollBar()->setStyleSheet(thumbnail_scrollbar_css());
    local_thumbnail_scroll->setWidgetResizable(true);
    auto* contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollarea_widget"));
    contents->setStyleSheet(scrollarea_contents_css(ui_color::canvas, true));
    // Mouse moves arrive without a pressed button only when tracking is on; the window sees those
    // of the contents through its event filter.
    contents->setMouseTracking(true);
    contents->installEventFilter(&window);
    local_thumbnail_layout = new QHBoxLayout(contents);
    local_thumbnail_layout->setContentsMargins(8, 0, 8, 0);
    local_thumbnail_layout->setSpacing(10);
    // The stretch keeps tiles placed before it at the left; a tile added after it would be pushed
    // to the right end.
    local_thumbnail_layout->addStretch(1);
    local_thumbnail_scroll->setWidget(contents);
    local_thumbnail_scroll->viewport()->setMouseTracking(true);
    body_row->addWidget(local_thumbnail_scroll, 1);
    outer->addWidget(local_bar_body);

    // A direct child of the bar and in no layout, so it stays visible when folding hides the
    // header and body.
    local_bar_fold_button = construct_untitled_button_dark_flat(local_bar);
    local_bar_fold_button->move(10, 0);
    local_bar_fold_button->setFixedSize(window.header().fold_button_size());
    local_bar_fold_button->setCheckable(true);
    local_bar_fold_button->set_type(QStringLiteral("blank"));
    local_bar_fold_button->custom_paint = [this](QPainter& painter) {
        draw_button_fold(local_bar_fold_button, painter, window.sidebars().arrow_down(), window.sidebars().arrow_up());
    };
    local_thumbnail_scroll->on_move = [this](QMoveEvent*) {
        // No layout places the button, so it is centred by hand: in a bar 1000 wide, a button 40
        // wide goes to 500 - 20 = 480.
        local_bar_fold_button->move(local_bar->width() / 2 - local_bar_fold_button->width() / 2, 0);
    };

    update_menu_project_folder();
    connect(recent_folders_button, &QPushButton::clicked, this, [this] {
        // Opens the menu at the button's lower left corner, converted to screen coordinates.
        if (project_folder_menu)
            vel::message_box::run_menu(project_folder_menu,
                                       recent_folders_button->mapToGlobal(QPoint(0, recent_folders_button->height())));
    });
    connect(select_project_folder_button, &QPushButton::clicked, this, &window_project_folder::select_project_folder);
    connect(local_bar_fold_button, &QPushButton::clicked, this, &window_project_folder::on_local_bar_fold_clicked);
    connect(local_bar, &QWidget::customContextMenuRequested, this, &window_project_folder::show_local_bar_context_menu);
    return local_bar;
}

// The shown file was renamed from its tile: the view keeps it under the new name.
void window_project_folder::follow_renamed_file(const QString& old_path, const QString& new_path)
{
    // The scan would take the new name for a newcomer and open the file afresh.
    if (const auto known = known_files.constFind(old_path); known != known_files.constEnd()) {
        // The recorded size and time move over unchanged, so a renamed file does not look like a
        // changed one either.
        known_files.insert(new_path, *known);
        known_files.remove(old_path);
    }
    if (!window.image_view().follow_renamed_file(old_path, new_path))
        return;
    // Updated only if it still names the old path; a setting that already points to another file
    // is left alone.
    if (window.settings().value(app_settings::image_loaded).toString() == old_path)
        window.settings().setValue(app_settings::image_loaded, new_path);
    update_local_breadcrumb();
}

// The shown file left the folder: its neighbour of the previous listing is shown instead.
void window_project_folder::follow_gone_file(const QFileInfoList& previous)
{
    // A vanished folder (an unplugged drive) leaves the picture in the view, unsaved work with it.
    if (window.image_view().kind() != MainViewKind::local_file || QFileInfo::exists(window.image_view().shown_file()) ||
        !QFileInfo(project_folder_).isDir() ||
        QFileInfo(QFileInfo(window.image_view().shown_file()).absolutePath()) != QFileInfo(project_folder_))
        return;
    // The file that took its place in the row, else the one before it; none left: the empty folder.
    qsizetype at = 0;
    // Ends at the index of the shown file, or at previous.size() when the old listing does not
    // hold it.
    while (at < previous.size() && previous[at].absoluteFilePath() != window.image_view().shown_file())
        ++at;
    // With a, b, c listed and b gone, at is 1: c is tried first, then a. Each candidate is checked
    // on disk, because several files may have gone at once.
    for (qsizetype i = at + 1; i < previous.size(); ++i)
        if (QFileInfo(previous[i].absoluteFilePath()).isFile())
            return window.do_load_image(previous[i].absoluteFilePath(), false);
    // If the shown file was not in the listing, the loop above finds nothing and this one starts
    // at the last entry. An empty listing starts at -1 and falls through to the empty folder.
    for (qsizetype i = std::min(at, previous.size()) - 1; i >= 0; --i)
        if (QFileInfo(previous[i].absoluteFilePath()).isFile())
            return window.do_load_image(previous[i].absoluteFilePath(), false);
    window.image_view().show_empty_folder();
}

// Call it after any change to pending_thumbnails or tiles_to_make; the icon does not follow them
// by itself.
void window_project_folder::sync_local_bar_icon()
{
    if (!local_bar_icon)
        return;
    const bool busy = thumbnails_pending();
    local_bar_icon->set_busy(busy);
    local_bar_icon->setToolTip(busy ? tr("Loading folder…") : QString());
}

// An entry that no longer exists is treated like a file, so a deleted "/pics/2024" gives "/pics".
QString window_project_folder::folder_of_recent_entry(const QString& entry)
{
    const QFileInfo info(entry);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

// Rebuilds the menu from the recent list, so it must run after each change of that list. It may be
// called before the bar is built and then does nothing.
void window_project_folder::update_menu_project_folder()
{
    if (!project_folder_menu)
        return;
    project_folder_menu->clear();
    // A disabled action serves as the heading.
    project_folder_menu->addAction(tr("Recent folders"))->setEnabled(false);
    if (recent_project_folders_.isEmpty()) {
        project_folder_menu->addAction(tr("No recent path available"))->setEnabled(false);
        if (recent_folders_button)
            recent_folders_button->setToolTip(tr("No recent path available"));
        return;
    }
    if (recent_folders_button)
        recent_folders_button->setToolTip(tr("Recent folders"));
    for (const QString& entry : recent_project_folders_) {
        const QString label = QDir::toNativeSeparators(QFileInfo(folder_of_recent_entry(entry)).absoluteFilePath()) + "/";
        QAction* action = add_elided_action(project_folder_menu, label, Qt::ElideMiddle);
        // The lambda holds its own copy of the entry, because choosing it changes the list that
        // the loop runs over.
        connect(action, &QAction::triggered, this, [this, entry] {
            // Tested at the click and not when the menu is built, since generation can start in
            // between.
            if (window.generation().locked()) {
                warn_folder_change_during_ai_processing();
                return;
            }
            use_project_folder(folder_of_recent_entry(entry));
        });
    }
}

void window_project_folder::warn_folder_change_during_ai_processing()
{
    vel::message_box::warning(&window, tr("AI processing in progress"),
                              tr("Please wait for the AI processing to finish before changing working folder."),
                              QMessageBox::Ok);
}

void window_project_folder::select_project_folder()
{
    if (window.generation().locked()) {
        warn_folder_change_during_ai_processing();
        return;
    }
    // An empty answer means the dialog was cancelled, and the current folder stays.
    const QString answer = ask_project_folder();
    if (!answer.isEmpty())
        use_project_folder(answer);
}

void window_project_folder::on_local_bar_fold_clicked()
{
    // While the tour is on a step, the button is unchecked again before its state is read, so the
    // bar stays open. setChecked() does not emit clicked(), so this slot is not entered again.
    if (window.tour().current_step() >= 0)
        local_bar_fold_button->setChecked(false);
    const bool folded = local_bar_fold_button->isChecked();
    local_bar->setFixedHeight(folded ? folded_bar_height : bar_height);
    local_bar_header->setVisible(!folded);
    local_bar_body->setVisible(!folded);
    local_thumbnail_scroll->setHorizontalScrollBarPolicy(folded ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Waits for the event loop, so that the layout can take up the new bar height before the image
    // is fitted to it.
    QTimer::singleShot(1, this, [this] { window.update_image(); });
}

void window_project_folder::show_local_bar_context_menu(const QPoint& pos)
{
    // Falls back to the newest recent folder. value(0) gives an empty string for an empty list,
    // and the action is then disabled.
    const QString folder = !project_folder_.isEmpty() ? project_folder_ : recent_project_folders_.value(0);
    QMenu menu;
    QAction* reveal = menu.addAction(tr("Show in File Browser"));
    reveal->setEnabled(!folder.isEmpty());
    connect(reveal, &QAction::triggered, this,
            [this, folder] { vel::desktop_launcher::show_folder(&window, tr("Show in File Browser"), folder); });
    vel::message_box::run_menu(&menu, local_bar->mapToGlobal(pos));
}

void window_project_folder::apply_transfer_arrow_setting()
{
    // "never" turns both arrows off, "hover" turns them on but shows them under the pointer, and
    // any other value shows them at rest too. The flags are static and thus shared by all tiles.
    const QString mode = dialog_settings::transfer_arrows_mode();
    widget_thumbnail::show_download_arrows = mode != QLatin1String("never");
    widget_thumbnail::show_upload_arrows = mode != QLatin1String("never");
    widget_thumbnail::transfer_arrows_on_hover = mode == QLatin1String("hover");
    // The search covers the whole window, so tiles outside the local bar are refreshed as well.
    for (widget_thumbnail* tile : window.findChildren<widget_thumbnail*>()) {
        tile->set_download_arrow_at_rest();
        tile->update();
    }
}

// Asks the user only when the current folder is unset, missing or unreadable. False means that
// generation is locked or that the dialog was cancelled; the caller then has no folder to write
// to.
bool window_project_folder::validate_dir_save()
{
    const QFileInfo folder(project_folder_);
    if (!project_folder_.isEmpty() && folder.isDir() && folder.isReadable())
        return true;
    if (window.generation().locked()) {
        warn_folder_change_during_ai_processing();
        return false;
    }
    const QString answer = ask_project_folder();
    if (answer.isEmpty())
        return false;
    use_project_folder(answer);
    return true;
}

QString window_project_folder::ask_project_folder()
{
    // The dialog opens inside the folder itself; a file name in it would fill the name field.
    const QString start = window.settings()
                              .value(app_settings::path_image_loaded,
                                     QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                              .toString();
    vel::file_dialog dialog(&window, tr("Select Project Folder"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return {};
    // value(0) turns an empty selection into an empty string, which callers treat like a cancelled
    // dialog.
    return dialog.selectedFiles().value(0);
}

// The common end of the menu, the folder button and validate_dir_save(). None of them sets
// project_folder_ directly, which would leave the watcher and the recent list behind.
void window_project_folder::use_project_folder(const QString& folder)
{
    // Loading the folder makes it the project folder: watched, remembered and shown.
    window.do_load_image(folder, false);
}
