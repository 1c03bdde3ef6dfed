#pragma once

#include <QLatin1StringView>

// Settings of the asset tiles that the window's settings dialog also shows: the stored key of each
// (what users' settings files hold: never rename one) and its default.
namespace dam_settings {

// How the tiles of the local bar are sorted: "name", "date" and their marked variants.
inline constexpr QLatin1StringView thumbnail_sorting{"thumbnail_sorting"};
inline constexpr QLatin1StringView thumbnail_sorting_default{"name"};
// What deleting a tile's file does: "trash" or "permanently".
inline constexpr QLatin1StringView on_file_delete{"on_file_delete"};
inline constexpr QLatin1StringView on_file_delete_default{"trash"};

} // namespace dam_settings
