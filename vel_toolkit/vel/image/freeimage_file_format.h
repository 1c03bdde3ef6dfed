#pragma once

#include <QString>

namespace vel {

// FreeImage's format for a file name's extension (FIF_UNKNOWN when none fits).
// Safe from any thread: FreeImage's own lookup splits its extension lists with
// strtok, whose hidden state is shared by every thread of the process.
int freeimage_format_from_file_name(const QString& path);

} // namespace vel
