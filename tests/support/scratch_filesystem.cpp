/*
 * Mounts a size-limited tmpfs on a temporary folder, so that tests meet real disk errors. The
 * constructor either mounts it or leaves a reason, and fill() and set_read_only() return false
 * without a mount. The folder's name carries the process id, which a later run reads back from the
 * mount table to detach disks whose process is gone.
 */
#include "scratch_filesystem.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace bl::test {

namespace {

QString options(qint64 bytes, bool read_only)
{
    return QStringLiteral("size=%1,mode=0777%2").arg(bytes).arg(read_only ? QStringLiteral(",ro") : QString());
}

const QString folder_prefix = QStringLiteral("bl-scratch-");

QString folder_template()
{
    return QDir::temp().filePath(folder_prefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
}

// A test that crashed or was killed could not unmount its disk: those of
// processes that are gone are taken away here.
void unmount_leftovers()
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return;
    const QString base = QDir::temp().filePath(folder_prefix);
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[0] != "bl-test" || fields[2] != "tmpfs")
            continue;
        // The mount table writes a space in a path as "\040".
        const QString target = QString::fromLocal8Bit(fields[1]).replace(QStringLiteral("\\040"), QStringLiteral(" "));
        if (!target.startsWith(base))
            continue;
        // For a folder ending in "bl-scratch-1234-AbCdEf" this gives 1234; text that is no number
        // gives 0 and is skipped below.
        const qint64 owner = target.mid(base.size()).section(QLatin1Char('-'), 0, 0).toLongLong();
        // Signal 0 only asks whether the process exists. Other errors than ESRCH, such as EPERM
        // for another user's process, mean it may still live, so its disk stays. Zero and negative
        // ids would address process groups.
        if (owner > 0 && ::kill(pid_t(owner), 0) != 0 && errno == ESRCH) {
            ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
            QDir().rmdir(target);
        }
    }
}

} // namespace

scratch_filesystem::scratch_filesystem(qint64 bytes) : dir_(folder_template()), bytes_(bytes)
{
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("mounting a small file system needs root");
        return;
    }
    unmount_leftovers();
    const QByteArray target = QFile::encodeName(dir_.path());
    if (::mount("bl-test", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options(bytes_, false).toLatin1().constData())
        != 0) {
        reason_ = QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

scratch_filesystem::~scratch_filesystem()
{
    // Runs before dir_ is destroyed and removes the folder, which could not be deleted while it is
    // a mount point. MNT_DETACH works even if a file on it is still open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool scratch_filesystem::fill()
{
    if (!mounted_)
        return false;
    const int fd = ::open(QFile::encodeName(file_path(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    // Whole blocks go first for speed; the loop ends at the first write that stores nothing.
    while (::write(fd, block, sizeof block) > 0) {
    }
    // Single bytes into the last partial page.
    while (::write(fd, block, 1) > 0) {
    }
    // Read before close(), which may change errno. Another error than a full disk makes the result
    // false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool scratch_filesystem::free_filler()
{
    return QFile::remove(file_path(QStringLiteral("filler")));
}

bool scratch_filesystem::set_read_only(bool read_only)
{
    if (!mounted_)
        return false;
    // A remount replaces the flags, so nosuid and nodev are given again or they would be lost.
    return ::mount("bl-test", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                   MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0),
                   options(bytes_, read_only).toLatin1().constData())
        == 0;
}

} // namespace bl::test
