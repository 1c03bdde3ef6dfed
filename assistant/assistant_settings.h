#pragma once

#include <QLatin1StringView>

// The assistant's and the visualizer's settings that more than one place reads or writes: the
// stored key of each and, where the readers share one, its default. The key strings are what
// users' settings files hold: never rename one.
namespace assistant_settings {

// The selected system prompt and the legacy list of each kind of system prompts.
inline constexpr QLatin1StringView image_system_prompt_selected_id{"image_system_prompts/selected_id"};
inline constexpr QLatin1StringView image_system_prompt_items{"image_system_prompts/items"};
inline constexpr QLatin1StringView assistant_system_prompt_selected_id{"assistant_system_prompt/selected_id"};
inline constexpr QLatin1StringView assistant_system_prompt_items{"assistant_system_prompt/items"};

// The prompt assistant's text model.
inline constexpr QLatin1StringView text_model_id{"prompt_assistant_text_model_id"};

// The visualizer's session.
inline constexpr QLatin1StringView visualizer_last_open_path{"visualizer_last_open_path"};
inline constexpr QLatin1StringView visualizer_subject_weight{"visualizer_subject_weight"};
inline constexpr float visualizer_subject_weight_default = 0.5f;
inline constexpr QLatin1StringView visualizer_randomness{"visualizer_randomness"};
inline constexpr float visualizer_randomness_default = 0.18f;
inline constexpr QLatin1StringView visualizer_last_current_id{"visualizer_last_current_id"};
// Read in turn when the key above is empty.
inline constexpr QLatin1StringView visualizer_list_image_id{"visualizer_list_image_id"};
inline constexpr QLatin1StringView visualizer_category_id{"visualizer_category_id"};

} // namespace assistant_settings
