#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes into the project folder that never leave a half-written file under
// the final name.
namespace project_file_writer {

// Renames a file over another in one step; false (errno set) when it did not
// happen. Tests put a failing one in.
using rename_function = std::function<bool(const QString& from, const QString& to)>;
// Finishes the part file before it gets the final name (a result's tags go in
// here); false stops the write.
using prepare_function = std::function<bool(const QString& part)>;

struct write_options
{
    prepare_function prepare;
    rename_function rename;
};

// Writes path + ".part" and syncs it, lets options.prepare finish it, gives it
// the permissions of the file it replaces, renames it over path in one step and
// syncs the folder: path holds the old file or the new one whole, never none.
// On false the part file is removed, an existing file is kept, failed_path
// names the file that failed and error_number (when given) the errno of the
// failed step (0 when none is known).
bool write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path,
                                const write_options& options = {}, int* error_number = nullptr);

// The absolute path of the folder's file called name: an exact match, else one
// that differs only in letter case, else empty.
QString existing_file_in_folder(const QString& folder, const QString& name);

} // namespace project_file_writer
