// Writing whole prompt files, JSON or zip.
#include "PromptsLog.h"
#include "SnippetCollection.h"
#include "SnippetFileFormat.h"
#include "SnippetZip.h"
#include "vel/core/atomic_file_writer.h"

#include <QJsonArray>
#include <QUuid>
#include <QtDebug>

#include <cmath>

namespace vel {

// toString(WithoutBraces) gives the 36-character form with hyphens.
QString createSnippetUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void ensureSnippetUuid(Snippet& snippet)
{
    // Trimming serves the test only: " 0 " counts as no uuid and is replaced, while a real uuid
    // with spaces around it stays exactly as it is.
    const QString trimmed = snippet.uuid.trimmed();
    if (trimmed.isEmpty() || trimmed == Snippet::UUID_NONE)
        snippet.uuid = createSnippetUuid();
}

namespace {

// Equal within one part in 10^12 of the smaller magnitude, or 10^-12 next to 0.
bool nearlyEqual(double a, double b)
{
    // Next to zero a relative test would reject even the tiniest difference, since the smaller
    // magnitude is 0, so an absolute limit is used: 0 and 1e-13 are equal, 0 and 1e-11 are not.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    // Scaling the difference up avoids a division. For 1.0 and 1.001 it is about 1e9, far above
    // 1.0, so they differ; a difference of 5e-13 scales to 0.5 and passes.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Crops are fractions of the picture here, so x 0, y 0, width 1, height 1 is the whole picture.
// The tolerance absorbs rounding left over from computing such a rectangle.
bool isFullRect(const QRectF& r)
{
    return nearlyEqual(r.x(), 0.0) && nearlyEqual(r.y(), 0.0) && nearlyEqual(r.width(), 1.0)
        && nearlyEqual(r.height(), 1.0);
}

QJsonObject pictureVariantToJson(const SnippetPictureVariant& setting)
{
    QJsonObject o;
    o.insert(QStringLiteral("active"), setting.active);
    // The rectangle is written only when it really cuts something off; a full one leaves
    // "rectCrop" out of the object.
    if (!isFullRect(setting.rectCrop)) {
        QJsonObject rect;
        rect.insert(QStringLiteral("x"), setting.rectCrop.x());
        rect.insert(QStringLiteral("y"), setting.rectCrop.y());
        rect.insert(QStringLiteral("width"), setting.rectCrop.width());
        rect.insert(QStringLiteral("height"), setting.rectCrop.height());
        o.insert(QStringLiteral("rectCrop"), rect);
    }
    return o;
}

// Takes the Base64 text out of the map rather than copying it.
QJsonArray picturesToJson(SnippetPictureMap& pictures)
{
    // The map is used up by this: afterwards its pictures have no Base64 text. Both serialize
    // methods therefore take their map by value, so that the caller's pictures keep theirs.
    QJsonArray images;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        SnippetPicture& picture = it.value();
        QJsonObject o;
        o.insert(QStringLiteral("ref"), it.key());
        o.insert(QStringLiteral("base64image"), std::exchange(picture.base64image, QString()));
        o.insert(QStringLiteral("slotNumber"), picture.slotNumber);
        o.insert(QStringLiteral("active"), picture.active);
        if (!picture.originalFileName.isEmpty())
            o.insert(QStringLiteral("originalFileName"), picture.originalFileName);
        if (!picture.variants.isEmpty()) {
            QJsonArray settings;
            for (const SnippetPictureVariant& setting : picture.variants)
                settings.append(pictureVariantToJson(setting));
            o.insert(QStringLiteral("variants"), settings);
        }
        images.append(o);
    }
    return images;
}

// Adds the members that are left out when they carry nothing. The ratio is written only if both
// sides are at least 1, the same condition variantFromJson applies when reading it back.
void writeVariantOptionalFields(QJsonObject& o, const SnippetVariant& v)
{
    if (!v.aiModelId.isEmpty())
        o.insert(QStringLiteral("aiModelId"), v.aiModelId);
    if (!v.aiModelName.isEmpty())
        o.insert(QStringLiteral("aiModelName"), v.aiModelName);
    if (v.aspectRatioW >= 1 && v.aspectRatioH >= 1) {
        o.insert(QStringLiteral("aspectRatioW"), v.aspectRatioW);
        o.insert(QStringLiteral("aspectRatioH"), v.aspectRatioH);
    }
}

// Keeps the list order, since the reader takes a blank prompt text from the first variant.
QJsonArray variantsToJson(const QList<SnippetVariant>& variants)
{
    QJsonArray array;
    for (const SnippetVariant& v : variants) {
        QJsonObject o;
        o.insert(QStringLiteral("label"), v.label);
        o.insert(QStringLiteral("text"), v.text);
        o.insert(QStringLiteral("enabled"), v.enabled);
        writeVariantOptionalFields(o, v);
        array.append(o);
    }
    return array;
}

void insertIfNotEmpty(QJsonObject& o, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        o.insert(key, value);
}

// The indented document; QJsonObject keeps its keys sorted.
QByteArray snippetDocumentBytes(Snippet& snippet, SnippetPictureMap& pictures)
{
    // The uuid must be settled before the object is built. The record is the caller's own, so a
    // new uuid stays in it and the next save writes the same one, even if this write fails.
    ensureSnippetUuid(snippet);
    QJsonObject o;
    o.insert(QStringLiteral("text"), snippet.text);
    o.insert(QStringLiteral("name"), snippet.name);
    o.insert(QStringLiteral("uuid"), snippet.uuid);
    o.insert(QStringLiteral("formatVersion"), kPromptFormatVersion);
    // An invalid date is omitted because the reader would only warn about it. Qt::ISODate has
    // whole seconds, so milliseconds are lost on a round trip.
    if (snippet.datetime.isValid())
        o.insert(QStringLiteral("datetime"), snippet.datetime.toString(Qt::ISODate));
    insertIfNotEmpty(o, QStringLiteral("category"), snippet.category);
    insertIfNotEmpty(o, QStringLiteral("titleDescription"), snippet.titleDescription);
    insertIfNotEmpty(o, QStringLiteral("titlePicture"), snippet.titlePicture);
    o.insert(QStringLiteral("images"), picturesToJson(pictures));
    // Without this member the reader builds variant "A" from the text, so an empty list does not
    // come back empty.
    if (!snippet.variants.isEmpty())
        o.insert(QStringLiteral("variants"), variantsToJson(snippet.variants));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace

// Builds the complete document in memory first and then hands it to the atomic writer. Only a
// failure to open gets its own message; failed writing and failed committing share the one at the
// end.
bool SnippetCollection::serializeSnippetWithRefPicturesToJson(Snippet& snippet, SnippetPictureMap pictures,
                                                              const QString& path)
{
    const QByteArray bytes = snippetDocumentBytes(snippet, pictures);
    switch (write_file_atomically(path, bytes)) {
    case atomic_write_result::ok:
        return true;
    case atomic_write_result::open_failed:
        qCWarning(prompts_log) << "Failed to open JSON file for writing:" << path;
        return false;
    case atomic_write_result::write_failed:
    case atomic_write_result::commit_failed:
        break;
    }
    qCWarning(prompts_log) << "Failed to write all data to JSON file:" << path;
    return false;
}

bool SnippetCollection::serializeSnippetWithRefPicturesToZip(Snippet& snippet, SnippetPictureMap pictures,
                                                             const QString& path)
{
    const QByteArray json = snippetDocumentBytes(snippet, pictures);
    // Checked before the archive is built, because an entry above this limit would be refused when
    // the file is read again.
    if (json.size() > kMaxZipEntryBytes) {
        qCWarning(prompts_log) << "Prompt too large for a zip file:" << path;
        return false;
    }
    // The entry name is derived from the target path. An empty archive means that building failed,
    // and the existing file is then left untouched.
    const QByteArray archive = buildSingleEntryZip(json, snippetZipEntryName(path));
    if (archive.isEmpty())
        return false;
    if (write_file_atomically(path, archive) != atomic_write_result::ok) {
        qCWarning(prompts_log) << "Failed to write zip file:" << path;
        return false;
    }
    return true;
}

} // namespace vel
