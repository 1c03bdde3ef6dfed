/*
 * Makes the files, programs and settings the ExifTool bridge tests need and looks up processes in
 * Linux's /proc. Pictures and scripts are written where the caller says, and the caller removes
 * them. A process can end at any moment, so a stat file that can no longer be read counts as no
 * process instead of an error.
 */
#include "exiftool_fixture.h"

#include "bridges/exiftool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>

#include <unistd.h>

namespace exif_fixture {

QString make_jpeg(const QString& dir, const QString& name)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir(dir).filePath(name);
    return image.save(path, "JPEG") ? path : QString();
}

bool run_exiftool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("/usr/bin/exiftool"), arguments);
    // Succeeds only if the tool ended by itself within 60 seconds with code 0; a crash or a failed
    // start counts as failure.
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

namespace {
QByteArray stat_line(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QList<qint64> child_pids()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so split after ")".
        const QByteArray line = stat_line(pid);
        // For "42 (a b) S 7 ..." the cut leaves "S 7 ...", so field 0 is the state and field 1 the
        // parent. An unreadable file leaves one empty field, which the size check below skips.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == qint64(getpid()) && fields[0] != "Z")
            pids.append(pid);
    }
    return pids;
}

bool process_exists(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

char process_state(qint64 pid)
{
    const QByteArray line = stat_line(pid);
    const qsizetype close = line.lastIndexOf(')');
    // The state letter stands two places after the last ")", as the name may contain brackets too.
    return close < 0 || close + 2 >= line.size() ? 0 : line.at(close + 2);
}

QString write_fake_tool(const QString& dir, const QString& name, const QString& body)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("#!/bin/sh\n" + body.toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void use_program(const QString& program)
{
    // The running worker belongs to the old program, so it has to go; the setting matters only
    // when the next one starts.
    vel::exiftool::shutdown(false);
    QSettings settings;
    if (program.isEmpty())
        settings.remove(vel::exiftool::program_setting_key());
    else
        settings.setValue(vel::exiftool::program_setting_key(), program);
    settings.sync();
}

} // namespace exif_fixture
