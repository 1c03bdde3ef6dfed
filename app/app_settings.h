#pragma once

#include "prompt_ui/prompt_ui_settings.h"

#include <QLatin1StringView>

// The window's settings that more than one place reads or writes (the asset tiles' own are in
// dam_settings): the stored key of each and, where the readers share one, its default. The key
// strings are what users' settings files hold: never rename one.
namespace app_settings {

inline constexpr QLatin1StringView ai_models_disabled{"ai_models_disabled"};
inline constexpr QLatin1StringView current_ai_model_id{"current_ai_model_id"};
inline constexpr QLatin1StringView d50_fallback_profile{"d50_fallback_profile"};
inline constexpr QLatin1StringView d50_fallback_profile_default{"srgb"};
inline constexpr QLatin1StringView header_height{"header_height"};
inline constexpr int header_height_default = 95;
inline constexpr QLatin1StringView image_loaded{"image_loaded"};
inline constexpr QLatin1StringView metadata_save_ai_model{"metadata_save_ai_model"};
inline constexpr bool metadata_save_ai_model_default = true;
inline constexpr QLatin1StringView metadata_save_prompt{"metadata_save_prompt"};
inline constexpr bool metadata_save_prompt_default = true;
// The prompt box reads it too: its unit holds the key.
inline constexpr QLatin1StringView path_image_loaded = prompt_ui_settings::path_image_loaded;
inline constexpr QLatin1StringView photoshop_transfer_full_res{"photoshop_transfer_full_res"};
inline constexpr bool photoshop_transfer_full_res_default = true;
inline constexpr QLatin1StringView prompt_history_limit{"prompt_history_limit"};
inline constexpr int prompt_history_limit_default = 200;
inline constexpr QLatin1StringView settings_file_last_image{"settings_file_last_image"};
inline constexpr QLatin1StringView view_background_color{"view_background_color"};
inline constexpr QLatin1StringView view_background_color_custom{"view_background_color_custom"};
inline constexpr QLatin1StringView watermark_corner{"watermark_corner"};
inline constexpr int watermark_corner_default = 1;
inline constexpr QLatin1StringView window_geometry{"window_geometry"};

} // namespace app_settings
