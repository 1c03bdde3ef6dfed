/*
 * Joins through QDir::filePath, so an absolute part replaces all before it; ".." is resolved last.
 */
#include "join_path.h"

#include <QDir>

QString join_path(const QString& base, const QStringList& parts)
{
    QString path = QDir(base).absolutePath();
    for (const QString& part : parts)
        path = QDir(path).filePath(part);
    return QDir::cleanPath(path);
}
