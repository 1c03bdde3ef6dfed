/*
 * Creates the application-data folder if it is missing and joins the given parts below it; the
 * folder those parts name is not created.
 */
#include "StoragePaths.h"

#include <QDir>
#include <QStandardPaths>

namespace vel::storage_paths {

QString storeFolder(const QStringList& components)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(root);
    QString path = QDir(root).absolutePath();
    for (const QString& part : components)
        path += QLatin1Char('/') + part;
    return QDir::cleanPath(path);
}

} // namespace vel::storage_paths
