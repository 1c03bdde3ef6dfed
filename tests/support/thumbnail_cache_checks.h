#pragma once

#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QString>

// What the thumbnail caches' tests share: where the caches live in the test sandbox, the hash
// their entry names are made of, a damaged entry, a small picture to store.
namespace bl::test {

inline QString cache_root()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

inline QString sha1_hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Overwrites a cache entry with a PNG signature and nothing after it that decodes.
inline bool damage_entry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write("\x89PNG\r\n\x1a\n broken") > 0;
}

inline QImage small_picture(QColor colour)
{
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace bl::test
