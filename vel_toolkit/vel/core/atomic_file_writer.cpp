#include "atomic_file_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vel {

namespace {

QString random_letters(int count)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]));
    return text;
}

// Saving through a link replaces the file it names and keeps the link.
QString link_destination(const QString& target)
{
    QString path = target;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return target; // a loop of links: the rename replaces the first one
}

int open_retrying(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// fsync of the file as it now is on disk, reopened by name because a tool may
// have replaced the temporary since it was created.
int sync_path(const QByteArray& path, bool directory)
{
    const int fd = open_retrying(path, directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

} // namespace

atomic_file_writer::atomic_file_writer(const QString& target, durability mode)
    : target_(link_destination(target)), mode_(mode)
{
    const QFileInfo info(target_);
    const QString suffix = QFileInfo(target).suffix(); // the name the caller chose the format by
    for (int attempt = 0; attempt < 16 && path_.isEmpty(); ++attempt) {
        // A shortened base name keeps long targets within the name length limit.
        QString name = QLatin1Char('.') + info.completeBaseName().left(64) + QLatin1Char('-') + random_letters(8);
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        const QString candidate = info.dir().filePath(name);
        // Never an existing file; permissions follow the umask.
        fd_ = open_retrying(QFile::encodeName(candidate), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd_ >= 0)
            path_ = candidate;
        else if (errno != EEXIST) {
            fail(candidate, errno); // the folder cannot take new files
            break;
        }
    }
}

atomic_file_writer::~atomic_file_writer()
{
    close_file();
    if (!committed_ && !path_.isEmpty())
        QFile::remove(path_);
}

bool atomic_file_writer::fail(const QString& what, int error_number)
{
    error_number_ = error_number;
    error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(what), QString::fromLocal8Bit(std::strerror(error_number)));
    return false;
}

void atomic_file_writer::close_file()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool atomic_file_writer::write(const QByteArray& bytes)
{
    if (fd_ < 0 || committed_)
        return fail(path_.isEmpty() ? target_ : path_, EBADF);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(path_, written < 0 ? errno : ENOSPC);
        data += written;
        left -= written;
    }
    return true;
}

bool atomic_file_writer::commit()
{
    if (path_.isEmpty() || committed_)
        return false;
    close_file();
    const QByteArray temporary = QFile::encodeName(path_);
    const bool synced = mode_ == durability::synced;
    if (const int error = synced ? sync_path(temporary, false) : 0)
        return fail(path_, error);
    const QFileInfo existing(target_);
    if (existing.exists())
        QFile::setPermissions(path_, existing.permissions());
    // rename(2) replaces the target in one step, unlike QFile::rename.
    if (std::rename(temporary.constData(), QFile::encodeName(target_).constData()) != 0)
        return fail(target_, errno);
    committed_ = true;
    // The rename is durable once the folder is; a failure here cannot be undone.
    if (synced)
        sync_path(QFile::encodeName(existing.absolutePath()), true);
    return true;
}

atomic_write_result write_file_atomically(const QString& path, const QByteArray& bytes, QString* error)
{
    atomic_file_writer file(path);
    atomic_write_result result = atomic_write_result::ok;
    if (!file.is_valid())
        result = atomic_write_result::open_failed;
    else if (!file.write(bytes))
        result = atomic_write_result::write_failed;
    else if (!file.commit())
        result = atomic_write_result::commit_failed;
    if (error)
        *error = result == atomic_write_result::ok ? QString() : file.error_string();
    return result;
}

bool is_atomic_write_temporary(const QString& file_name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..*-[A-Za-z0-9]{8}(\\.[^.]+)?$"));
    return pattern.match(file_name).hasMatch();
}

bool is_abandoned_atomic_write_temporary(const QFileInfo& file)
{
    // A write keeps its temporary's time current; none takes an hour.
    constexpr qint64 abandoned_after_seconds = 3600;
    return file.isFile() && is_atomic_write_temporary(file.fileName())
        && file.lastModified().secsTo(QDateTime::currentDateTime()) > abandoned_after_seconds;
}

} // namespace vel
