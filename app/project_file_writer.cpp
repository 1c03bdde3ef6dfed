#include "project_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace project_file_writer {

namespace {

void report(QString* failed_path, const QString& path)
{
    if (failed_path)
        *failed_path = path;
}

bool sync_folder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A file system that cannot sync at all is not a failed write.
bool synced(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// The new bytes on disk under part, synced, or false with part removed.
bool write_part(const QString& part, const QByteArray& bytes)
{
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush() && synced(file.handle());
    file.close();
    if (!written)
        QFile::remove(part);
    return written;
}

QString free_backup_name(const QString& path)
{
    QString backup = path + QStringLiteral(".old");
    for (int n = 2; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n)
        backup = path + QStringLiteral(".old%1").arg(n);
    return backup;
}

} // namespace

bool write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path,
                                const rename_function& rename)
{
    const rename_function move =
        rename ? rename : [](const QString& from, const QString& to) { return QFile::rename(from, to); };
    if (failed_path)
        failed_path->clear();
    if (path.trimmed().isEmpty() || bytes.isEmpty()) {
        report(failed_path, path);
        return false;
    }
    const QString part = path + QStringLiteral(".part");
    if (!write_part(part, bytes)) {
        report(failed_path, part);
        return false;
    }
    const QString backup = free_backup_name(path);
    const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (existed && !move(path, backup)) {
        QFile::remove(part);
        report(failed_path, path);
        return false;
    }
    if (!move(part, path)) {
        if (existed)
            move(backup, path);
        report(failed_path, part);
        return false;
    }
    // The rename must be on disk before the only other copy goes.
    sync_folder(QFileInfo(path).absolutePath());
    if (existed)
        QFile::remove(backup);
    return true;
}

QString existing_file_in_folder(const QString& folder, const QString& name)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    QString folded;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == name)
            return entry.absoluteFilePath();
        if (folded.isEmpty() && entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            folded = entry.absoluteFilePath();
    }
    return folded;
}

} // namespace project_file_writer
