#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes into the project folder that never leave a half-written file under
// the final name.
namespace project_file_writer {

// Renames a file; false when it did not happen. Tests put a failing one in.
using rename_function = std::function<bool(const QString& from, const QString& to)>;

// Writes path + ".part", syncs it, moves an existing file aside to ".old" (or
// the first free ".old2", ".old3", ...), renames the part file into place,
// syncs the folder and deletes the backup. On false, failed_path names the
// file that was not written or not moved, and an existing file is kept.
bool write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path,
                                const rename_function& rename = {});

// The absolute path of the folder's file called name: an exact match, else one
// that differs only in letter case, else empty.
QString existing_file_in_folder(const QString& folder, const QString& name);

} // namespace project_file_writer
