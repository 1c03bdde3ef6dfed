/*
 * Sorts the prompt files below a root into one folder per category and makes a collection for each
 * category found. The scan reads each file's category, groups the files, picks a folder name per
 * group, moves the files and then deletes old prompts.json files. Categories come from a byte scan
 * rather than a JSON parse, with the file's location as the fallback. Different categories can
 * reduce to the same folder name; a number then tells them apart.
 */
#include "SnippetsUtils.h"

#include "FileNameLimits.h"
#include "PromptsLog.h"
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
#include <QSet>

namespace vel::SnippetsUtils {

namespace {

const QString kLegacyPromptsFile = QStringLiteral("prompts.json");
const QString kUncategorized = QStringLiteral("Uncategorized");
constexpr qint64 kChunkBytes = 4096;
// Bytes kept from one read to the next, so that a category lying across a chunk boundary is still
// seen whole. The key and its unfinished value have to fit in them.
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
    // A file directly in the root has no folder to name it; "Art/old/x.json" belongs to "Art".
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
    // The whole list is gathered before the caller moves a file, so the walk does not meet files
    // at their new places.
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
        qCWarning(prompts_log) << "Failed to move file" << file << "to" << target;
}

// Which of a category's numbered folder names `folder` is (1 for the plain
// one); 0 when it is none of them.
int folderNumberFor(const QString& category, const QString& folder)
{
    const QString plain = categoryFolderName(category);
    if (folder == plain)
        return 1;
    const qsizetype space = folder.lastIndexOf(QLatin1Char(' '));
    bool ok = false;
    const int n = space > 0 ? folder.mid(space + 1).toInt(&ok) : 0;
    // Building the name again and comparing rejects lookalikes: for "Art", "Art 3" gives 3, while
    // "Art 03" also parses to 3 but does not match and gives 0.
    return ok && n >= 2 && folder == numberedCategoryFolderName(category, n) ? n : 0;
}

// The folder name of each category with files. A category keeps a folder of
// its names that already holds some of its files: its plain name before any
// numbered one, and a folder that is one category's plain name goes to that
// category first; key order settles the rest. The others take the first of
// their names that no category holds.
QMap<QString, QString> chooseCategoryFolders(const QDir& root, const QMap<QString, QStringList>& filesByCategory)
{
    QMap<QString, QString> folders;
    QSet<QString> taken;
    // Plain names are claimed first because "Art 2" can be both the plain name of "Art 2" and the
    // second name of "Art". If both have files there, "Art 2" keeps the folder and "Art" has to
    // use another name.
    for (const bool plain : {true, false}) {
        for (auto it = filesByCategory.cbegin(); it != filesByCategory.cend(); ++it) {
            if (folders.contains(it.key()))
                continue;
            int best = 0;
            QString home;
            for (const QString& file : it.value()) {
                const QFileInfo folder(QFileInfo(file).absolutePath());
                if (QDir::cleanPath(folder.absolutePath()) != QDir::cleanPath(root.absolutePath()))
                    continue; // only folders directly below the root are category folders
                const int n = folderNumberFor(it.key(), folder.fileName());
                // The plain pass lets only n == 1 through, the other only n >= 2; `best` ends as
                // the lowest number still free.
                if (n == 0 || (n == 1) != plain || taken.contains(folder.fileName()) || (best != 0 && n >= best))
                    continue;
                best = n;
                home = folder.fileName();
            }
            if (!home.isEmpty()) {
                folders.insert(it.key(), home);
                taken.insert(home);
            }
        }
    }
    for (auto it = filesByCategory.cbegin(); it != filesByCategory.cend(); ++it) {
        if (folders.contains(it.key()))
            continue;
        QString name;
        // "a/b" and "a:b" share a plain name: in key order the first takes it, and the second gets
        // it with " 2" added.
        for (int n = 1; name.isEmpty() || taken.contains(name); ++n)
            name = numberedCategoryFolderName(it.key(), n);
        folders.insert(it.key(), name);
        taken.insert(name);
    }
    return folders;
}

void removeLegacyPromptFiles(const QString& root)
{
    QDirIterator it(root, {kLegacyPromptsFile}, QDir::Files | QDir::CaseSensitive,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The same exact-case comparison as in promptFilesBelow, so only files left out of the
        // sorting are deleted; a "Prompts.json" was sorted and stays.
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
    // "." and ".." would mean the root itself and its parent, so a name made only of dots becomes
    // underscores: ".." turns into "__".
    if (name.count(QLatin1Char('.')) == name.size())
        name.fill(QLatin1Char('_'));
    return vel::safe_path_component(name, QStringLiteral("category"));
}

// Gives the path for the plain name only and creates nothing; the folder chosen in a scan may be a
// numbered one instead.
QString categoryFolderPath(const QString& root, const QString& category)
{
    return QDir::cleanPath(QDir(root).absolutePath() + QLatin1Char('/') + categoryFolderName(category));
}

QString numberedCategoryFolderName(const QString& category, int n)
{
    const QString name = categoryFolderName(category);
    if (n <= 1)
        return name;
    const QString number = QStringLiteral(" %1").arg(n);
    // The name is cut rather than the number, so the numbered names of a long category still
    // differ. " 12" takes 3 of the allowed bytes.
    return truncateToUtf8Bytes(name, vel::safe_name_max_bytes - utf8Length(number)) + number;
}

// Takes the first "category" key in the raw bytes, at any depth, and so works on a cut-off piece
// of JSON. In {"category": "Art"} the key is at 1, the colon at 11, and the value runs from 14 up
// to 17. An empty result can mean missing, empty, unfinished or not a string.
QString scanRawCategory(const QByteArray& json)
{
    const qsizetype key = json.indexOf("\"category\"");
    if (key < 0)
        return {};
    // 10 is the length of the key with its quotes.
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
        // An empty answer may only mean that the value is not complete yet, so reading goes on. If
        // it is cut at byte 4096, the next scan covers the 512 carried bytes and the new chunk.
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
        // Covers files that could not be read as well as those that name no category.
        if (category.isEmpty())
            category = categoryFromLocation(rootDir, path);
        filesByCategory[category] << path;
    }

    // Chosen before the moves, since the choice depends on where the files lie now.
    const QMap<QString, QString> folderNames = chooseCategoryFolders(rootDir, filesByCategory);
    for (auto it = filesByCategory.cbegin(); it != filesByCategory.cend(); ++it) {
        const QString folder = QDir::cleanPath(rootDir.absoluteFilePath(folderNames.value(it.key())));
        QDir().mkpath(folder);
        for (const QString& file : it.value())
            moveIntoFolder(file, folder);
        auto* collection = new SnippetCollection(parent);
        collection->setStoragePath(folder);
        collection->ensureStorageDirectory();
        collection->setSnippetCollectionOptions(options);
        collection->setDefaultSnippetOptions(0);
        // The key stays the category's own text, even where the folder name was altered or
        // numbered.
        result.insert(it.key(), collection);
    }

    removeLegacyPromptFiles(root);
    return result;
}

} // namespace vel::SnippetsUtils
