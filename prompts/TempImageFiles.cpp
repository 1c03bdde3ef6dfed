#include "TempImageFiles.h"

#include "vel/core/atomic_file_writer.h"
#include "GeneratedImageNames.h"

#include "vel/core/safe_path.h"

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
    return path_lies_inside(folder, path);
}

QString writeTempImageFile(const QByteArray& bytes, const QString& fileName)
{
    const QString folder = tempImageFolderPath();
    // Only the last component of the given name is used, and never "." or "..".
    const QString last = QFileInfo(fileName).fileName();
    if (folder.isEmpty() || bytes.isEmpty() || last.isEmpty() || last == QLatin1String(".")
        || last == QLatin1String(".."))
        return QString();
    const QString name = safe_path_component(last);
    const QString sub =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
    const QDir dir(folder + QLatin1Char('/') + sub);
    if (!QDir().mkpath(dir.path()))
        return QString();
    const QString target = dir.filePath(name);
    if (!path_lies_inside(folder, target))
        return QString();
    const QFileInfo existing(target);
    if (existing.isFile() && existing.size() == bytes.size())
        return target; // the same bytes under the same name were written before
    return write_file_atomically(target, bytes) == atomic_write_result::ok ? target : QString();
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
