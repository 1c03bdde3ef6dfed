#pragma once

#include <QByteArray>

namespace vel {

// Resource path of the built-in Adobe RGB (1998) profile.
inline constexpr const char* adobe_rgb_profile_resource = ":/data/icc/AdobeRGB1998.icc";

// The built-in profile's bytes; empty when the resource is missing.
QByteArray adobe_rgb_profile_bytes();

// Opens the built-in profile; a Little CMS profile handle owned by the caller,
// or null (with a message) when the resource cannot be read.
void* load_adobe_rgb_profile();

} // namespace vel
