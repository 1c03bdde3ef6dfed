#pragma once

#include <QString>
#include <QtGlobal>

namespace vel {

// Why a file could not be written into a folder, as one sentence for the user:
// the disk is full, the folder is read-only, not ours to write or gone. Taken
// from the errno of the failed step when there is one; without one (a library
// that reports only failure) from the folder's state now, where bytes_needed
// is what the write needed room for.
QString write_failure_reason(const QString& folder, int error_number = 0, qint64 bytes_needed = 0);

} // namespace vel
