#include "SnippetFilePatch.h"

#include "vel/core/atomic_file_writer.h"
#include "PromptValidation.h"
#include "SnippetCollection.h"
#include "SnippetFileFormat.h"
#include "SnippetZip.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vel {

namespace {

const QLatin1String kLegacyPatchTmpSuffix(".qs_snippet_patch_tmp");
const QLatin1String kLegacyPatchBakSuffix(".qs_snippet_bak");

bool isZipPath(const QString& path)
{
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

bool readPromptObject(const QString& path, QJsonObject* object)
{
    QByteArray bytes;
    if (isZipPath(path)) {
        bytes = readSnippetJsonFromZip(path);
        if (bytes.isEmpty())
            return false;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        bytes = file.readAll();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *object = document.object();
    return true;
}

void repairUuid(QJsonObject& object)
{
    const QJsonValue uuid = object.value(QLatin1String("uuid"));
    const QString text = uuid.isString() ? uuid.toString() : QString();
    if (text.trimmed().isEmpty() || text == Snippet::UUID_NONE)
        object.insert(QStringLiteral("uuid"), createSnippetUuid());
}

// The archive is edited in memory and replaces the prompt file in one rename,
// so a crash leaves the old file or the new one under the prompt's own name.
bool writePatchedZip(const QString& path, const QByteArray& json)
{
    if (json.size() > kMaxZipEntryBytes) // the reader would refuse the result
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray archive = file.readAll();
    if (archive.size() != file.size())
        return false;
    file.close();
    const QByteArray patched = replaceSnippetJsonInZip(archive, snippetZipEntryName(path), json);
    if (patched.isEmpty() || write_file_atomically(path, patched) != atomic_write_result::ok)
        return false;
    // Earlier versions swapped an edited copy in by renames; what an interrupted
    // run left beside the file is outdated now that the file itself is whole.
    for (const QLatin1String suffix : {kLegacyPatchTmpSuffix, kLegacyPatchBakSuffix})
        if (QFileInfo(path + suffix).isFile())
            QFile::remove(path + suffix);
    return true;
}

} // namespace

bool patchSnippetFileJson(const QString& path, const std::function<void(QJsonObject&)>& patch)
{
    QJsonObject object;
    if (!readPromptObject(path, &object))
        return false;
    // Edit the object the readers read, so a wrapped document shows the change.
    const bool wrapped = promptIsWrappedInData(object);
    QJsonObject prompt = wrapped ? object.value(QLatin1String("data")).toObject() : object;
    repairUuid(prompt);
    prompt.insert(QStringLiteral("formatVersion"), kPromptFormatVersion);
    if (patch)
        patch(prompt);
    if (wrapped)
        object.insert(QStringLiteral("data"), prompt);
    else
        object = prompt;
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (isZipPath(path))
        return writePatchedZip(path, json);
    return write_file_atomically(path, json) == atomic_write_result::ok;
}

bool SnippetCollection::updateTileMetadata(const QString& path, const QString& description, const QString& picture)
{
    return patchSnippetFileJson(path, [&](QJsonObject& object) {
        if (!description.isNull())
            object.insert(QStringLiteral("titleDescription"), description);
        if (!picture.isNull())
            object.insert(QStringLiteral("titlePicture"), picture);
    });
}

bool SnippetCollection::updateTitlePicture(const QString& path, const QString& picture)
{
    return updateTileMetadata(path, QString(), picture);
}

bool SnippetCollection::updateCardTextFields(const QString& path, const QString& name, const QString& description)
{
    return patchSnippetFileJson(path, [&](QJsonObject& object) {
        object.insert(QStringLiteral("name"), name);
        object.insert(QStringLiteral("titleDescription"), description);
    });
}

} // namespace vel
