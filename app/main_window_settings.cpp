/*
 * Restores the window's stored settings and writes them back. Sliders and x8 buttons go through
 * the same key lists in both directions, so loading and saving cannot drift apart on a name. When
 * reopening is on, load_settings sets a shared flag that holds back most of save_settings, and the
 * first of three timed steps removes it. Those steps also fit the zoom and make the view ready,
 * after the image and folder have been restored.
 */
#include "main_window.h"

#include "window_generation.h"

#include "prompt_ui/PromptBox.h"
#include "app_settings.h"
#include "widget_with_events.h"

#include "vel/core/global_storage.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/widget_image_area.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace {
// Key of the flag that makes save_settings stop after the project folder.
const std::string dont_save_flag = "lc_dont_save_settings";
using bool_store = vel::global_storage<std::string, bool>;

// A colour stored as text (a name or "#rrggbb") reads back as that colour.
QColor read_color(const QSettings& settings, const QString& key, const QColor& fallback)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::QString) {
        // Text that is no colour gives an invalid QColor and so the fallback: "#ff0000" reads as
        // red, "12 apples" as the fallback.
        const QColor named(value.toString());
        return named.isValid() ? named : fallback;
    }
    const QColor color = value.value<QColor>();
    return color.isValid() ? color : fallback;
}

void set_dont_save(bool value)
{
    // The old entry goes first, so the result does not depend on how insert treats an existing
    // key.
    bool_store::erase(dont_save_flag);
    bool_store::insert(dont_save_flag, value);
}
} // namespace

// Turns stored entries into absolute folder paths, keeping their order and the first of each
// duplicate. An entry that is not an existing folder is replaced by its parent: if /a/b is a
// folder, then "/a/b", "/a/b/" and "/a/b/pic.png" together give just /a/b.
QStringList MainWindow::normalised_recent_folders(const QStringList& stored)
{
    QStringList folders;
    QSet<QString> taken;
    for (const QString& entry : stored) {
        const QFileInfo info(entry);
        const QString folder = QDir(info.isDir() ? entry : info.absolutePath()).absolutePath();
        if (taken.contains(folder))
            continue;
        taken.insert(folder);
        folders.append(folder);
    }
    return folders;
}

std::vector<std::pair<QString, vel::fader*>> MainWindow::fader_keys() const
{
    // "constrast" is the key's stored spelling.
    return {{QStringLiteral("slider_constrast"), view_->faders()[0]},
            {QStringLiteral("slider_chroma"), view_->faders()[1]},
            {QStringLiteral("slider_luminance"), view_->faders()[2]}};
}

// The indexes mean the same as in fader_keys (0 contrast, 1 chroma, 2 luminance), although the
// pairs are listed in another order.
std::vector<std::pair<QString, QAbstractButton*>> MainWindow::x8_keys() const
{
    return {{QStringLiteral("cb_multiply_chroma"), view_->x8_buttons()[1]},
            {QStringLiteral("cb_multiply_contrast"), view_->x8_buttons()[0]},
            {QStringLiteral("cb_multiply_luminance"), view_->x8_buttons()[2]}};
}

void MainWindow::load_settings()
{
    folder_concern->load_settings(settings_);
    // A control whose key was never stored keeps the value it already has.
    for (const auto& [key, fader] : fader_keys())
        if (fader && settings_.contains(key))
            fader->setValue_float(settings_.value(key).toFloat(), true);
    for (const auto& [key, button] : x8_keys())
        if (button && settings_.contains(key))
            button->setChecked(settings_.value(key).toBool());

    view_->restore_backgrounds(
        read_color(settings_, app_settings::view_background_color_custom, QColor(ui_color::view_custom)),
        read_color(settings_, app_settings::view_background_color, QColor(ui_color::view_default)));

    library().restore_last_category(settings_.value(QStringLiteral("last_manually_selected_category")).toString());

    generation_concern->restore_aspect_ratio();

    const bool reopen = settings_.value(QStringLiteral("settings_reopen"), true).toBool();
    if (reopen) {
        // Until step 1 runs about 100 ms later, a save leaves the stored slider, button and image
        // values alone instead of overwriting them from a window still being restored.
        set_dont_save(true);
        QTimer::singleShot(100, this, [this] { run_deferred_startup_step(1); });
    }

    generation_concern->restore_disabled_models();

    // Tries the stored loaded image first. Only with reopening on does it go on to the image noted
    // by save_settings and then to image_preview_data.png, which is not checked for existence.
    QString path = settings_.value(app_settings::image_loaded).toString();
    if (!QFileInfo(path).isFile() && reopen) {
        path = settings_.value(app_settings::settings_file_last_image).toString();
        if (!QFileInfo(path).isFile())
            path = app_data_folder_ + "image_preview_data.png";
    }
    // A file given on the command line stays the image shown at start.
    if (command_line_file_.isEmpty())
        load_image(path);

    // If the stored folder is gone, the shown image's folder takes its place: /p/a.png gives /p. A
    // command-line file decides this before the restored path does.
    QString folder = folder_concern->project_folder();
    if (!QFileInfo::exists(folder))
        folder = QFileInfo(command_line_file_.isEmpty() ? path : command_line_file_).absolutePath();
    set_newcomer_detector_path(folder);
    update_menu_project_folder();
    update_local_breadcrumb();
}

// Each step starts the next one. Counted from load_settings, the flag goes and the zoom is fitted
// at about 100 ms, the view becomes ready at 150 ms, and the last fit comes at 200 ms.
void MainWindow::run_deferred_startup_step(int step)
{
    switch (step) {
    case 1:
        bool_store::erase(dont_save_flag);
        if (view_->zoom_navigator())
            view_->zoom_navigator()->zoom_to_fit();
        QTimer::singleShot(50, this, [this] { run_deferred_startup_step(2); });
        break;
    case 2:
        view_->become_ready();
        QTimer::singleShot(50, this, [this] { run_deferred_startup_step(3); });
        break;
    default:
        if (view_->zoom_navigator()) {
            // The zoom is fitted again now that the view is ready, and before the view starts to
            // follow the navigator.
            view_->zoom_navigator()->zoom_to_fit();
            view_->follow_navigator_changes();
        }
        break;
    }
}

void MainWindow::save_settings()
{
    // Written even while the flag is set, unlike everything after the check below.
    folder_concern->save_project_folder(settings_);
    if (bool_store::get(dont_save_flag, false))
        return;

    QString last_image;
    // If the area, folder or file name is missing, an empty path is stored; load_settings then
    // fails its isFile test on it and moves on to the preview picture.
    if (view_->area() && !view_->area()->last_folder.isEmpty() && !view_->area()->last_file_name.isEmpty())
        last_image = QDir(view_->area()->last_folder).filePath(view_->area()->last_file_name);
    settings_.setValue(app_settings::settings_file_last_image, last_image);
    for (const auto& [key, fader] : fader_keys())
        if (fader)
            settings_.setValue(key, window_view::fader_float(fader));
    for (const auto& [key, button] : x8_keys())
        if (button)
            settings_.setValue(key, button->isChecked());
    folder_concern->save_recent_folders(settings_);
    settings_.setValue(QStringLiteral("last_manually_selected_category"), library().last_category());
    settings_.setValue(app_settings::window_geometry, saveGeometry());
    generation_concern->save_settings();
    if (QWidget* header = header_concern->widget())
        settings_.setValue(app_settings::header_height, header->height());
}
