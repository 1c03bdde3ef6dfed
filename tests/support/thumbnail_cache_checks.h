#pragma once

#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QStandardPaths>
#include <QString>

// What the thumbnail caches' tests share: where the caches live in the test sandbox, the hash
// their entry names are made of, a small picture to store.
namespace bl::test {

inline QString cache_root()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

inline QString sha1_hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

inline QImage small_picture(QColor colour)
{
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace bl::test
