/*
 * Turns a failed write into one sentence for the user. A non-zero errno from the caller is used as
 * it stands; with zero, the folder is probed and the first obstacle found supplies an errno, so
 * both ways end in the same switch.
 */
#include "write_failure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

namespace vel {

namespace {

QString text(const char* source)
{
    return QCoreApplication::translate("vel::write_failure", source);
}

// Room a write takes beyond its own bytes: the file system's blocks and the
// copies a metadata tool makes.
constexpr qint64 spare_bytes = 1024 * 1024;

// Returns the first obstacle found, or 0 when the folder shows none. A failed statvfs skips only
// the disk checks.
int folder_state_error(const QString& folder, qint64 bytes_needed)
{
    if (!QFileInfo(folder).isDir())
        return ENOENT;
    const QByteArray name = QFile::encodeName(folder);
    struct statvfs disk{};
    if (::statvfs(name.constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY)
            return EROFS;
        const double free_bytes = double(disk.f_bavail) * double(disk.f_frsize);
        // A negative need counts as zero. With 3 MiB needed, less than 4 MiB free gives ENOSPC.
        if (free_bytes < double(std::max<qint64>(bytes_needed, 0) + spare_bytes))
            return ENOSPC;
    }
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return errno;
    return 0;
}

} // namespace

QString write_failure_reason(const QString& folder, int error_number, qint64 bytes_needed)
{
    const int error = error_number ? error_number : folder_state_error(folder, bytes_needed);
    switch (error) {
    case 0:
        return text("The reason is not known.");
    case ENOSPC:
    case EDQUOT:
        return text("The disk is full.");
    case EFBIG:
        return text("The file is larger than this disk allows.");
    case EACCES:
    case EPERM:
        return text("You have no permission to write into this folder.");
    case EROFS:
        return text("The folder is on a read-only disk.");
    case ENOENT:
    case ENOTDIR:
        return text("The folder no longer exists.");
    default:
        return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
    }
}

} // namespace vel
