#include "temporary_sibling_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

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

} // namespace

temporary_sibling_file::temporary_sibling_file(const QString& target) : target_(link_destination(target))
{
    const QFileInfo info(target_);
    const QString suffix = QFileInfo(target).suffix(); // the name the caller chose the format by
    for (int attempt = 0; attempt < 16 && path_.isEmpty(); ++attempt) {
        // A shortened base name keeps long targets within the name length limit.
        QString name = QLatin1Char('.') + info.completeBaseName().left(64) + QLatin1Char('-') + random_letters(8);
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        const QString candidate = info.dir().filePath(name);
        QFile file(candidate);
        // NewOnly: never reuse an existing file; permissions follow the umask.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            path_ = candidate;
        else if (file.exists())
            continue;
        else
            break; // the folder cannot take new files
    }
}

temporary_sibling_file::~temporary_sibling_file()
{
    if (!committed_ && !path_.isEmpty())
        QFile::remove(path_);
}

bool temporary_sibling_file::commit()
{
    if (path_.isEmpty() || committed_)
        return false;
    const QFileInfo existing(target_);
    if (existing.exists())
        QFile::setPermissions(path_, existing.permissions());
    // rename(2) replaces the target atomically, unlike QFile::rename.
    if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0)
        return false;
    committed_ = true;
    return true;
}

} // namespace vel
