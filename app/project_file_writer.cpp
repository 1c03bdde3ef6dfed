/*
 * Replaces a file by way of a part file beside it, and looks up names in a folder. The order
 * matters: the bytes are synced, the part file is finished and given its permissions, and only
 * then does the rename make it visible. Errors travel as errno values, saved before any clean-up
 * call can change them.
 */
#include "project_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace project_file_writer {

namespace {

// A rename is recorded in the folder, not in the file, so the folder is opened read-only and
// synced itself.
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

// The new bytes on disk under part, synced; 0, or the errno with part removed.
int write_part(const QString& part, const QByteArray& bytes)
{
    // A part file left by an interrupted write goes first. If it cannot be removed, O_TRUNC still
    // empties it when it is opened.
    QFile::remove(part);
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno ? errno : EIO;
    int error = 0;
    // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next round offers
    // the other 5904. An interrupted call (EINTR) leaves both done and error unchanged, so it is
    // repeated.
    for (qsizetype done = 0; done < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = ENOSPC;
    }
    if (!error && !synced(fd))
        error = errno;
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno; // some file systems report a full disk only here
    if (error)
        QFile::remove(part);
    return error;
}

bool rename_over(const QString& from, const QString& to)
{
    // rename(2) replaces the target in one step, unlike QFile::rename.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path,
                                const write_options& options, int* error_number)
{
    const auto fail = [&](const QString& failed, int error) {
        if (failed_path)
            *failed_path = failed;
        if (error_number)
            *error_number = error;
        return false;
    };
    if (failed_path)
        failed_path->clear();
    if (error_number)
        *error_number = 0;
    // A blank path or empty content is refused with error 0 before anything on disk is touched.
    if (path.trimmed().isEmpty() || bytes.isEmpty())
        return fail(path, 0);
    // The part file lies in the target's folder because rename cannot cross file systems.
    const QString part = path + QStringLiteral(".part");
    if (const int error = write_part(part, bytes))
        return fail(part, error);
    // Cleared first, so a prepare step that fails without setting errno reports 0 and not a stale
    // code.
    errno = 0;
    if (options.prepare && !options.prepare(part)) {
        const int error = errno;
        QFile::remove(part);
        return fail(part, error);
    }
    const QFileInfo existing(path);
    // The part file was created with default permissions, so without this step a replacement would
    // lose those of the old file.
    if (existing.exists())
        QFile::setPermissions(part, existing.permissions());
    errno = 0;
    const bool renamed = options.rename ? options.rename(part, path) : rename_over(part, path);
    if (!renamed) {
        const int error = errno;
        QFile::remove(part);
        return fail(part, error);
    }
    // The new name is durable once the folder is.
    sync_folder(QFileInfo(path).absolutePath());
    return true;
}

QString existing_file_in_folder(const QString& folder, const QString& name)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    QString folded;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == name)
            return entry.absoluteFilePath();
        // A match in other letter case is only remembered, because an exact one may still follow.
        // When looking for Cat.png, cat.png does not end the search.
        if (folded.isEmpty() && entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            folded = entry.absoluteFilePath();
    }
    return folded;
}

} // namespace project_file_writer
