#include "SnippetsUtils.h"

#include "SnippetCollection.h"
#include "SnippetCollectionOption.h"
#include "SnippetIndex.h"
#include "SnippetZip.h"

#include "vel/core/safe_path.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vel::SnippetsUtils {

namespace {

const QString kLegacyPromptsFile = QStringLiteral("prompts.json");
const QString kUncategorized = QStringLiteral("Uncategorized");
constexpr qint64 kChunkBytes = 4096;
constexpr qsizetype kCarryBytes = 512;

QString unescape(QString value)
{
    value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    value.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    value.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return value;
}

bool isWhiteSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first path component of the file's folder relative to the root.
QString categoryFromLocation(const QDir& root, const QString& path)
{
    const QString folder = root.relativeFilePath(QFileInfo(path).absolutePath());
    if (folder.isEmpty() || folder == QLatin1String("."))
        return kUncategorized;
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? kUncategorized : parts.first();
}

QString categoryOfZipFile(const QString& path)
{
    const QByteArray json = readSnippetJsonFromZip(path);
    return json.isEmpty() ? QString() : scanRawCategory(json);
}

QStringList promptFilesBelow(const QString& root, quint32 options)
{
    QStringList patterns{QStringLiteral("*.json")};
    if (options & SnippetCollectionOption::StoreAsZip)
        patterns << QStringLiteral("*.zip");
    QStringList files;
    QDirIterator it(root, patterns, QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (name == kLegacyPromptsFile || name.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0)
            continue;
        files << path;
    }
    return files;
}

void moveIntoFolder(const QString& file, const QString& folder)
{
    const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
    if (QFileInfo(file).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return;
    if (!QFileInfo::exists(file) || QFileInfo::exists(target))
        return; // a name clash leaves the file where it is
    if (!QFile::rename(file, target))
        qWarning() << "Failed to move file" << file << "to" << target;
}

void removeLegacyPromptFiles(const QString& root)
{
    QDirIterator it(root, {kLegacyPromptsFile}, QDir::Files | QDir::CaseSensitive,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() == kLegacyPromptsFile)
            QFile::remove(path);
    }
}

} // namespace

QString categoryFolderName(const QString& category)
{
    QString name = category;
    for (QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(c, QLatin1Char('_'));
    if (name.isEmpty())
        return QStringLiteral("category");
    if (name.count(QLatin1Char('.')) == name.size())
        name.fill(QLatin1Char('_'));
    return vel::safe_path_component(name, QStringLiteral("category"));
}

QString categoryFolderPath(const QString& root, const QString& category)
{
    return QDir::cleanPath(QDir(root).absolutePath() + QLatin1Char('/') + categoryFolderName(category));
}

QString scanRawCategory(const QByteArray& json)
{
    const qsizetype key = json.indexOf("\"category\"");
    if (key < 0)
        return {};
    qsizetype pos = json.indexOf(':', key + 10);
    if (pos < 0)
        return {};
    ++pos;
    while (pos < json.size() && isWhiteSpaceByte(json.at(pos)))
        ++pos;
    if (pos >= json.size() || json.at(pos) != '"')
        return {};
    const qsizetype start = pos + 1;
    qsizetype end = start;
    while (end < json.size() && !(json.at(end) == '"' && json.at(end - 1) != '\\'))
        ++end;
    if (end >= json.size())
        return {}; // the value runs past the bytes read so far
    return unescape(QString::fromUtf8(json.mid(start, end - start)));
}

QString categoryOfPromptFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray buffer;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunkBytes);
        if (chunk.isEmpty())
            break;
        buffer += chunk;
        const QString category = scanRawCategory(buffer);
        if (!category.isEmpty())
            return category;
        if (buffer.size() > kCarryBytes)
            buffer = buffer.right(kCarryBytes);
    }
    return scanRawCategory(buffer);
}

QMap<QString, SnippetCollection*> scanAndOrganizeSnippetsByCategory(const QString& root, QObject* parent,
                                                                     quint32 options)
{
    QMap<QString, SnippetCollection*> result;
    const QDir rootDir(root);
    if (!rootDir.exists()) {
        QDir().mkpath(root);
        return result;
    }

    QMap<QString, QStringList> filesByCategory;
    for (const QString& path : promptFilesBelow(root, options)) {
        const QString suffix = QFileInfo(path).suffix();
        QString category;
        if (suffix == QLatin1String("json"))
            category = categoryOfPromptFile(path);
        else if (suffix == QLatin1String("zip"))
            category = categoryOfZipFile(path);
        if (category.isEmpty())
            category = categoryFromLocation(rootDir, path);
        filesByCategory[category] << path;
    }

    for (auto it = filesByCategory.cbegin(); it != filesByCategory.cend(); ++it) {
        const QString folder = categoryFolderPath(root, it.key());
        QDir().mkpath(folder);
        for (const QString& file : it.value())
            moveIntoFolder(file, folder);
        auto* collection = new SnippetCollection(parent);
        collection->setStoragePath(folder);
        collection->ensureStorageDirectory();
        collection->setSnippetCollectionOptions(options);
        collection->setDefaultSnippetOptions(0);
        result.insert(it.key(), collection);
    }

    removeLegacyPromptFiles(root);
    return result;
}

} // namespace vel::SnippetsUtils
