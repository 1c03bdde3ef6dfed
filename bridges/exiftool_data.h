#pragma once

#include <QStringList>

namespace vel::exiftool_data {

// Tag names the tool reports but that are never written back: what the
// installed tool lists as tags minus what it can write (taken at build time),
// sorted by byte value, without duplicates.
const QStringList& forbidden_tags();

} // namespace vel::exiftool_data
