#include "SnippetCollection.h"
#include "SnippetFileFormat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace vel {

QMap<QString, SnippetPictureMap> SnippetCollection::s_cachedPictures;

SnippetCollection::SnippetCollection(QObject* parent)
    : QObject(parent)
{
}

QString cleanAbsoluteFilePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString SnippetCollection::seedFromFilePath(const QString& path)
{
    const QByteArray utf8 = cleanAbsoluteFilePath(path).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex());
}

} // namespace vel
