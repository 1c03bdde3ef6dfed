#pragma once

#include <QLatin1StringView>
#include <QStandardPaths>
#include <QString>

// The prompt box's settings that the window reads and writes too: the stored key of each and its
// default. The key strings are what users' settings files hold: never rename one.
namespace prompt_ui_settings {

// The folder of the picture loaded last, where the file dialogs for pictures open.
inline constexpr QLatin1StringView path_image_loaded{"path_image_loaded"};
inline QString path_image_loaded_default()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

} // namespace prompt_ui_settings
