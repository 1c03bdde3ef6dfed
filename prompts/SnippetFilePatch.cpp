#include "SnippetFilePatch.h"

#include "vel/core/atomic_file_writer.h"
#include "PromptValidation.h"
#include "SnippetCollection.h"
#include "SnippetFileFormat.h"
#include "SnippetZip.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vel {

namespace {

const QLatin1String kPatchTmpSuffix(".qs_snippet_patch_tmp");
const QLatin1String kPatchBakSuffix(".qs_snippet_bak");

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

// Replaces the prompt entry inside `archivePath` (a copy of the prompt file).
bool replaceZipEntry(const QString& archivePath, const QString& promptPath, const QByteArray& json)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), 0, &error);
    if (!archive)
        return false;
    const zip_int64_t index = findSnippetJsonEntry(archive, snippetZipEntryName(promptPath));
    zip_source_t* source =
        index >= 0 ? zip_source_buffer(archive, json.constData(), zip_uint64_t(json.size()), 0) : nullptr;
    if (!source) {
        zip_discard(archive);
        return false;
    }
    if (zip_file_replace(archive, zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8) != 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

// The edited copy is swapped in by renames; the prompt file waits under the
// backup name only between the two renames.
bool writePatchedZip(const QString& path, const QByteArray& json)
{
    if (json.size() > kMaxZipEntryBytes) // the reader would refuse the result
        return false;
    const QString tmp = path + kPatchTmpSuffix;
    QFile::remove(tmp);
    if (!QFile::copy(path, tmp))
        return false;
    if (!replaceZipEntry(tmp, path, json)) {
        QFile::remove(tmp);
        return false;
    }
    const QString bak = path + kPatchBakSuffix;
    QFile::remove(bak);
    if (!QFile::rename(path, bak)) {
        QFile::remove(tmp);
        return false;
    }
    if (QFile::rename(tmp, path)) {
        QFile::remove(bak);
        return true;
    }
    QFile::rename(bak, path);
    QFile::remove(tmp);
    return false;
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
