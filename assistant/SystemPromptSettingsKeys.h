#pragma once

// Settings keys of the two kinds of system prompts.
namespace system_prompt_settings_keys {

inline constexpr char kSelectedIdImage[] = "image_system_prompts/selected_id";
inline constexpr char kItemsImage[] = "image_system_prompts/items";
inline constexpr char kSelectedIdAssistant[] = "assistant_system_prompt/selected_id";
inline constexpr char kItemsAssistant[] = "assistant_system_prompt/items";

} // namespace system_prompt_settings_keys
