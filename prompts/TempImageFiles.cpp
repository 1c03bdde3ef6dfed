#include "TempImageFiles.h"

#include "AtomicFileWrite.h"
#include "GeneratedImageNames.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace vel {

namespace {

// Qt reports an unusable temporary folder as an empty path; the template must
// then not fall back to the file system's root.
std::unique_ptr<QTemporaryDir> makeTempImageFolder()
{
    const QString base = QDir::tempPath();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quillon-XXXXXX"));
    return folder->isValid() ? std::move(folder) : nullptr;
}

} // namespace

QString tempImageFolderPath()
{
    // Destroyed at exit, which removes the folder and everything in it.
    static const std::unique_ptr<QTemporaryDir> folder = makeTempImageFolder();
    return folder ? folder->path() : QString();
}

bool isTempImageFile(const QString& path)
{
    const QString folder = tempImageFolderPath();
    if (folder.isEmpty() || path.isEmpty())
        return false;
    return QFileInfo(path).absoluteFilePath().startsWith(folder + QLatin1Char('/'));
}

QString writeTempImageFile(const QByteArray& bytes, const QString& fileName)
{
    const QString folder = tempImageFolderPath();
    // Only the last component of the given name is used, and never "." or "..".
    const QString name = QFileInfo(fileName).fileName();
    if (folder.isEmpty() || bytes.isEmpty() || name.isEmpty() || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return QString();
    const QString sub =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
    const QDir dir(folder + QLatin1Char('/') + sub);
    if (!QDir().mkpath(dir.path()))
        return QString();
    const QString target = dir.filePath(name);
    const QFileInfo existing(target);
    if (existing.isFile() && existing.size() == bytes.size())
        return target; // the same bytes under the same name were written before
    return writeFileAtomically(target, bytes) == AtomicWriteResult::Ok ? target : QString();
}

QString writeTempPng(const QImage& image)
{
    if (image.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QString();
    return writeTempImageFile(png, QStringLiteral("Image") + generatedImageTimestampSuffix() + QStringLiteral(".png"));
}

} // namespace vel
