#pragma once

#include <QString>

// The text of a tile's format badge.
namespace thumbnail_badge_text {

// Only letters and digits, upper case, at most five characters.
QString reduced(const QString& text);

// A short format name for a MIME type: "JPG" for image/jpeg, "PSD" for Photoshop, else the
// subtype without "x-", "vnd." prefixes and "+" suffixes.
QString from_mime_type(const QString& mime_type);

} // namespace thumbnail_badge_text
