/*
 * Checks a JSON prompt file given by its path and writes its bytes unchanged under a free name in
 * the folder of its category. The import runs as a chain of steps that returns at the first
 * failure, with the status telling which step it was. The destination is opened only after the
 * content has passed validation and the target has been found to lie inside the folder. A missing
 * uuid is added after the commit, because the patch works on the file by its path.
 */
#include "QuickStartPromptFileImport.h"

#include "QuickStartLocalPaths.h"
#include "SnippetCollection.h"
#include "SnippetFilePatch.h"
#include "SnippetIndex.h"
#include "SnippetMultiCollection.h"
#include "SnippetsUtils.h"

#include "vel/core/atomic_file_writer.h"
#include "vel/core/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace vel {

namespace {

// Case is ignored because on a case-insensitive file system "Prompts.JSON" and "prompts.json" are
// the same file.
bool isReservedName(const QString& name)
{
    return name.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("prompts.json"), Qt::CaseInsensitive) == 0;
}

// Accepts both document forms: when the fields are wrapped in a "data" object, the uuid is looked
// up there, unless the outer object has a "uuid" key of its own. Bytes that do not parse give an
// empty object and so false. A blank uuid and the placeholder "0" both count as none.
bool hasUuid(const QByteArray& bytes)
{
    QJsonObject object = QJsonDocument::fromJson(bytes).object();
    if (object.value(QLatin1String("data")).isObject() && !object.contains(QLatin1String("uuid")))
        object = object.value(QLatin1String("data")).toObject();
    const QString uuid = object.value(QLatin1String("uuid")).toString().trimmed();
    return !uuid.isEmpty() && uuid != Snippet::UUID_NONE;
}

bool isPromptFileName(const QString& path)
{
    // Only the last suffix counts: "tips.JSON" passes, "tips.json.txt" does not.
    return QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
}

// The chosen name with its suffix as the stores list it.
QString storedFileName(const QString& path)
{
    // Just the last suffix is replaced, so "Tips.v2.JSON" becomes "Tips.v2.json".
    return QFileInfo(path).completeBaseName() + QStringLiteral(".json");
}

} // namespace

QString freeQuickStartFilePath(const QString& folder, const QString& fileName)
{
    const QString name = safe_path_component(fileName, QStringLiteral("prompt.json"));
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    QString candidate = name;
    // The number is added to the original base, not to the previous candidate, so a taken "a.json"
    // leads to "a_1.json" and then "a_2.json". A reserved "prompts.json" becomes "prompts_1.json"
    // even in an empty folder.
    for (int counter = 1; isReservedName(candidate) || QFileInfo::exists(QDir(folder).filePath(candidate));
         ++counter)
        candidate = base + QLatin1Char('_') + QString::number(counter)
                    + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return QDir(folder).filePath(candidate);
}

QuickStartFileImportResult importQuickStartPromptFile(const QString& sourcePath, const QString& quickStartRoot,
                                                      const SnippetMultiCollection* cards)
{
    QuickStartFileImportResult result;
    if (!isPromptFileName(sourcePath)) {
        result.status = QuickStartFileImportResult::NotPromptFile;
        return result;
    }
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        result.status = QuickStartFileImportResult::ReadFailed;
        return result;
    }
    const QByteArray bytes = source.readAll();
    QString payloadCategory;
    if (!SnippetCollection::validatePromptJson(bytes, &result.error, &payloadCategory)) {
        result.status = QuickStartFileImportResult::Invalid;
        return result;
    }

    result.category = quickStartCategoryFolderFromPayloadCategory(payloadCategory);
    const QString folder = cards ? cards->folderForCategory(quickStartRoot, result.category)
                                 : SnippetsUtils::categoryFolderPath(quickStartRoot, result.category);
    QDir().mkpath(folder);
    result.destination = freeQuickStartFilePath(folder, storedFileName(sourcePath));
    // This has to come before the writer is created, so that no file is opened outside the
    // category folder.
    if (!path_lies_inside(folder, result.destination)) {
        result.status = QuickStartFileImportResult::OpenFailed;
        return result;
    }

    atomic_file_writer writer(result.destination);
    if (!writer.is_valid()) {
        result.status = QuickStartFileImportResult::OpenFailed;
        return result;
    }
    if (!writer.write(bytes)) {
        result.status = QuickStartFileImportResult::WriteFailed;
        return result;
    }
    if (!writer.commit()) {
        result.status = QuickStartFileImportResult::CommitFailed;
        return result;
    }
    // An empty patch gives the file a uuid and leaves everything else as it was.
    if (!hasUuid(bytes))
        patchSnippetFileJson(result.destination, [](QJsonObject&) {});
    return result;
}

} // namespace vel
