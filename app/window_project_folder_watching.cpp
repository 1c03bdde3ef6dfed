/*
 * Finds new and rewritten images in the watched folders by listing them on a timer, then refreshes
 * their thumbnails and may open one in the view. Two tables drive it: known_files holds the states
 * already acted on, last_scan what the previous scan saw. A file is taken up once two scans in a
 * row see it in the same state, so one still being written is left alone. The scan sets its own
 * next shot, sooner while files are unsettled; a listing that takes 0.2 s or more sets one only in
 * that case.
 */
#include "window_project_folder.h"

#include "main_window.h"

#include "main_window_log.h"
#include "thumbnail_listing.h"
#include "unlisted_file_names.h"
#include "dam/widget_thumbnail.h"

#include "vel/core/timer.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/image_file_name_filters.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>

#include <algorithm>

namespace {

// Rescans while nothing changes, and the shorter one while a file is still being written.
constexpr int rescan_ms = 1000;
constexpr int settle_ms = 250;

} // namespace

// Size and modification time stand for the content, so a scan compares files without reading them.
window_project_folder::file_state window_project_folder::state_of(const QFileInfo& file)
{
    return {file.size(), file.lastModified()};
}

// The remembering scan enters the files already in the folder as known, so that the timed scans
// don't take them for newcomers and open one.
void window_project_folder::start_watching()
{
    // The first shot comes as soon as the event loop runs.
    newcomer_timer_.start();
    newcomer_detector(true);
    update_thumbnail_bar();
}

// Entering the same state in both tables hides the file from the next scan: it is neither a
// newcomer nor changed, and its path doesn't make the listing differ. Call it after the last
// write, because a later change of size or time is reported like any other.
void window_project_folder::note_own_file(const QString& path)
{
    const QFileInfo file(path);
    const file_state state = state_of(file);
    known_files.insert(file.absoluteFilePath(), state);
    last_scan.insert(file.absoluteFilePath(), state);
}

// Only last_scan gets the state, not known_files. The next scan therefore finds the file settled
// already and takes it up at once, instead of waiting one scan more. The result tells whether its
// folder is being watched.
bool window_project_folder::note_written_file(const QString& path)
{
    const QFileInfo file(path);
    last_scan.insert(file.absoluteFilePath(), state_of(file));
    const QString folder = file.absolutePath();
    if (watches(folder))
        return true;
    // The folder was gone when the write made it again.
    if (QDir::cleanPath(folder) != QDir::cleanPath(QFileInfo(project_folder_).absoluteFilePath())
        || !folder_watcher.addPath(folder)) {
        qCWarning(main_window_log).noquote() << QStringLiteral("Cannot watch %1, where %2 was written")
                                                    .arg(folder, file.fileName());
        return false;
    }
    qCInfo(main_window_log).noquote() << QStringLiteral("Watching the project folder %1 again").arg(folder);
    return true;
}

void window_project_folder::reload_thumbnail(const QString& path)
{
    thumbnail_loader->queue_image_load(path, thumbnail_box.width(), thumbnail_box.height());
    pending_thumbnails.insert(path);
}

// The comparison is on text alone, so it also works for a folder that no longer exists:
// "/a/b/../c" and "/a/c" match, while a link and its target don't.
bool window_project_folder::watches(const QString& folder) const
{
    // By their paths: QFileInfo takes two folders that are both gone for the same.
    const auto cleaned = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    const QString wanted = cleaned(folder);
    const QStringList watched = folder_watcher.directories();
    return std::any_of(watched.cbegin(), watched.cend(),
                       [&](const QString& each) { return cleaned(each) == wanted; });
}

// Counterpart of the removePath() in newcomer_detector: the watcher forgets a folder that is gone,
// but watched_folder keeps its name, and each scan tries here to add it again once it is back.
void window_project_folder::watch_returned_folder()
{
    if (watched_folder.isEmpty() || watches(watched_folder) || !QFileInfo(watched_folder).isDir())
        return;
    if (folder_watcher.addPath(watched_folder))
        qCInfo(main_window_log).noquote() << QStringLiteral("Watching %1 again").arg(watched_folder);
}

// With only_remember the folder is taken as it stands: newcomers are recorded but not opened, and
// changed files get new thumbnails without the view being touched.
void window_project_folder::newcomer_detector(bool only_remember)
{
    if (!newcomer_detection_enabled_)
        return;
    vel::timer t("newcomer_detector", false, 0, vel::timer::hierarchy_mode_default(), true);
    QElapsedTimer clock;
    clock.start();

    watch_returned_folder();
    QHash<QString, file_state> found;
    // Emptied files are still there: one copied over counts as changed once it has its content again.
    QSet<QString> present;
    // directories() returns a copy, so removing a folder inside the loop doesn't disturb it.
    for (const QString& folder : folder_watcher.directories()) {
        if (!QFileInfo(folder).isDir()) {
            folder_watcher.removePath(folder);
            continue;
        }
        for (const QFileInfo& file : image_listing_dir(folder).entryInfoList()) {
            present.insert(file.absoluteFilePath());
            if (file.size() > 0)
                found.insert(file.absoluteFilePath(), state_of(file));
        }
    }
    // Seconds, for the listing alone, without thumbnails or image loading: 250,000,000 ns become
    // 250,000 µs and then 0.25, which is over the 0.2 limit below.
    const double elapsed = double(clock.nsecsElapsed() / 1000) / 1e6;

    // Has to be worked out before take_settled_files, which overwrites last_scan. Equal counts
    // aren't enough: with one file deleted and another added both may be 5, but the new path is
    // missing from last_scan. Changed states don't count here.
    const bool files_differ = found.size() != last_scan.size()
                              || std::any_of(found.keyBegin(), found.keyEnd(),
                                             [this](const QString& path) { return !last_scan.contains(path); });
    QStringList newcomers;
    QStringList changed;
    take_settled_files(found, present, only_remember, newcomers, changed);
    for (const QString& path : changed)
        follow_changed_file(path, !only_remember);
    for (const QString& path : newcomers)
        release_thumbnail(path);

    // Several files may settle in one scan; a single one of them is opened.
    if (!only_remember && !newcomers.isEmpty()) {
        const QString newcomer = thumbnail_listing::pick_newcomer(QSet<QString>(newcomers.begin(), newcomers.end()), {});
        window.do_load_image(newcomer, false);
        window.zoom_to_fit();
        window.image_view().set_fit_on_load(true);
        if (window.view_stack())
            window.view_stack()->setCurrentIndex(0);
    }
    if (files_differ)
        update_thumbnail_bar();
    // A file still being written keeps the scans coming, also in a folder too slow to poll otherwise.
    if (!unsettled.isEmpty())
        newcomer_timer_.start(elapsed < 0.2 ? settle_ms : rescan_ms);
    else if (elapsed < 0.2)
        newcomer_timer_.start(rescan_ms);
}

// Sorts the found files into newcomers, changed and unsettled. A file seen first at 10 KB, then at
// 40 KB, is unsettled both times; a third scan that still sees 40 KB with the same time makes it a
// newcomer and records it in known_files.
void window_project_folder::take_settled_files(const QHash<QString, file_state>& found, const QSet<QString>& present,
                                               bool only_remember, QStringList& newcomers, QStringList& changed)
{
    // Files gone are no longer known; held thumbnails of files gone or emptied are no longer awaited.
    for (auto it = known_files.begin(); it != known_files.end();)
        it = present.contains(it.key()) ? std::next(it) : known_files.erase(it);
    bool held_gone = false;
    for (auto it = held_thumbnails.begin(); it != held_thumbnails.end();) {
        if (found.contains(*it)) {
            ++it;
            continue;
        }
        // Must precede the erase, which invalidates the iterator the path is read from.
        pending_thumbnails.remove(*it);
        it = held_thumbnails.erase(it);
        held_gone = true;
    }
    if (held_gone)
        sync_local_bar_icon();
    unsettled.clear();
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const auto known = known_files.constFind(it.key());
        if (known != known_files.constEnd() && *known == it.value())
            continue;
        const auto before = last_scan.constFind(it.key());
        // Remembering takes the folder as it is; a file still growing then counts as changed later.
        if (!only_remember && (before == last_scan.constEnd() || *before != it.value())) {
            unsettled.insert(it.key());
            continue;
        }
        (known == known_files.constEnd() ? newcomers : changed) << it.key();
        // Comes after the line above has used the iterator into known_files, since inserting can
        // rehash the table and invalidate it.
        known_files.insert(it.key(), it.value());
    }
    // Replaced only after the loop, which compares each file with the scan before.
    last_scan = found;
    if (only_remember)
        newcomers.clear();
}

// The view is reloaded only if it shows this very path as a local file; the thumbnail is renewed
// either way.
void window_project_folder::follow_changed_file(const QString& path, bool in_view)
{
    release_thumbnail(path);
    if (in_view && window.image_view().kind() == MainViewKind::local_file && window.image_view().shown_file() == path) {
        qCInfo(main_window_log).noquote() << QStringLiteral("%1 changed on disk: shown again").arg(path);
        window.load_image(path);
    }
}

// Does nothing for a path without a tile.
void window_project_folder::release_thumbnail(const QString& path)
{
    // A tile made before its file was complete (or while it was empty, or with its old content) reads it now.
    for (widget_thumbnail* tile : local_row_tiles())
        if (tile->path == path) {
            held_thumbnails.remove(path);
            reload_thumbnail(path);
            sync_local_bar_icon();
            return;
        }
}

// An empty folder just ends the watching. The closing scan makes the files of the new folder known
// and drops those of the old one, which are no longer listed.
void window_project_folder::set_newcomer_detector_path(const QString& folder)
{
    const QStringList watched = folder_watcher.directories();
    if (!watched.isEmpty())
        folder_watcher.removePaths(watched);
    watched_folder = folder;
    if (!folder.isEmpty()) {
        folder_watcher.addPath(folder);
        log_unlisted_names(folder);
    }
    newcomer_detector(true);
}

// The key includes the folder, so a name is logged once for each folder, however often that folder
// is chosen.
void window_project_folder::log_unlisted_names(const QString& folder)
{
    for (const QString& name : unlisted_file_names::undecodable_image_names(folder, vel::imageFileNameFilters())) {
        const QString entry = QFileInfo(folder).absoluteFilePath() + QLatin1Char('/') + name;
        if (logged_unlisted.contains(entry))
            continue;
        logged_unlisted.insert(entry);
        qCWarning(main_window_log).noquote()
            << QStringLiteral("Not listed: \"%1\" in %2 has a name that is not valid UTF-8, which the program "
                              "cannot open; rename it to show it")
                   .arg(name, QFileInfo(folder).absoluteFilePath());
    }
}
