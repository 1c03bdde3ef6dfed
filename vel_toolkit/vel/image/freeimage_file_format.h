#pragma once

#include <QString>

namespace vel {

// FreeImage's format for a file name's extension (FIF_UNKNOWN when none fits).
// Safe from any thread: FreeImage's own lookup splits its extension lists with
// strtok, whose hidden state is shared by every thread of the process.
int freeimage_format_from_file_name(const QString& path);

// FreeImage's format for what the file's first bytes say (FIF_UNKNOWN when no
// signature fits, or the file cannot be read). Formats without a signature of
// their own are not found, and camera raw files read as TIFF: the name's format
// comes first, this one only when that fails.
int freeimage_format_from_content(const QString& path);

// The flags the file and byte decodes of the format are made with.
int freeimage_load_flags(int format, bool raw_preview);

} // namespace vel
