// Reading prompt files and filling records from prompt documents.
#include "PromptValidation.h"
#include "PromptsLog.h"
#include "SnippetCollection.h"
#include "SnippetFileFormat.h"
#include "SnippetZip.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonParseError>
#include <QtDebug>

namespace vel {

namespace {

// Starts a read: the file must exist; path, date and version are reset.
bool beginFileRead(const QString& path, Snippet& snippet, QString* version, const char* missingMessage)
{
    // The version is cleared before the existence test, so a caller that gets false never sees the
    // version of an earlier read.
    if (version)
        version->clear();
    if (!QFileInfo::exists(path)) {
        qCWarning(prompts_log) << missingMessage << path;
        return false;
    }
    // The path has to be in the record before parsing starts, because
    // deserializeSnippetFromJsonObject derives the seed from it.
    snippet.filePath = cleanAbsoluteFilePath(path);
    // A document without a usable "datetime" leaves this field alone, so the reset keeps a reused
    // record from showing its previous date.
    snippet.datetime = QDateTime();
    return true;
}

// Takes a string member; a member of another type only gives a warning.
void readOptionalString(const QJsonObject& o, const char* key, QString& target, const char* typeWarning)
{
    // A missing member leaves the target as it was, so the caller's preset value acts as the
    // default. JSON null is not undefined: it takes the warning branch and also leaves the target
    // unchanged.
    const QJsonValue value = o.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    if (value.isString())
        target = value.toString();
    else
        qCWarning(prompts_log, "%s", typeWarning);
}

// Reports the document's format version, preferring "formatVersion" over "version". The choice
// depends on the key being present, not on its type: {"formatVersion": 2, "version": "1.0"} gives
// a warning and an empty version, not "1.0".
void readVersion(const QJsonObject& o, QString* version)
{
    QString text;
    if (o.contains(QLatin1String("formatVersion")))
        readOptionalString(o, "formatVersion", text, "Invalid 'formatVersion' field type in JSON");
    else
        readOptionalString(o, "version", text, "Invalid 'version' field type in JSON");
    // Callers may pass null when they don't need the version; the type warnings above are still
    // logged.
    if (version)
        *version = text;
}

// Parses an ISO date such as "2024-05-01T10:00:00". Text that does not parse, or a member of
// another type, logs a warning and keeps the date the record already has.
void readDatetime(const QJsonObject& o, Snippet& snippet)
{
    const QJsonValue value = o.value(QLatin1String("datetime"));
    if (value.isUndefined())
        return;
    if (!value.isString()) {
        qCWarning(prompts_log, "Invalid 'datetime' field type in JSON");
        return;
    }
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (parsed.isValid())
        snippet.datetime = parsed;
    else
        qCWarning(prompts_log, "Invalid datetime format in JSON");
}

// Builds one variant from its JSON object. Members of the wrong type are passed over without a
// warning, so the field keeps the default that SnippetVariant gives it.
SnippetVariant variantFromJson(const QJsonObject& o)
{
    SnippetVariant v;
    const auto takeString = [&o](const char* key, QString& target) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (value.isString())
            target = value.toString();
    };
    takeString("label", v.label);
    takeString("text", v.text);
    takeString("aiModelId", v.aiModelId);
    takeString("aiModelName", v.aiModelName);
    const QJsonValue enabled = o.value(QLatin1String("enabled"));
    if (enabled.isBool())
        v.enabled = enabled.toBool();
    // The ratio counts only as a pair. toInt() gives 0 for text and for fractions, so 16 with "9",
    // or 16 with 0, fails the test below and both fields keep their defaults instead of one being
    // set alone.
    if (o.contains(QLatin1String("aspectRatioW")) && o.contains(QLatin1String("aspectRatioH"))) {
        const int w = o.value(QLatin1String("aspectRatioW")).toInt();
        const int h = o.value(QLatin1String("aspectRatioH")).toInt();
        if (w > 0 && h > 0) {
            v.aspectRatioW = w;
            v.aspectRatioH = h;
        }
    }
    return v;
}

// Appends the usable elements in file order, which matters because applyTextFixups treats the
// first variant as the source of a missing text.
void readVariants(const QJsonObject& o, Snippet& snippet)
{
    const QJsonValue value = o.value(QLatin1String("variants"));
    if (value.isUndefined())
        return;
    if (!value.isArray()) {
        qCWarning(prompts_log, "Invalid 'variants' field type in JSON");
        return;
    }
    // Elements that are not objects are dropped silently: [1, {"text": "x"}] adds one variant.
    for (const QJsonValue& element : value.toArray()) {
        if (element.isObject())
            snippet.variants.append(variantFromJson(element.toObject()));
    }
}

// A record always has a variant; a document without text or variants is not a prompt.
bool applyTextFixups(Snippet& snippet)
{
    // With variants present the document is accepted even if its own text is blank; the text is
    // then copied from the first variant, whatever that holds.
    if (!snippet.variants.isEmpty()) {
        if (snippet.text.trimmed().isEmpty())
            snippet.text = snippet.variants.first().text;
        return true;
    }
    if (snippet.text.trimmed().isEmpty()) {
        qCWarning(prompts_log, "Missing 'text' and 'variants' in JSON");
        return false;
    }
    // A prompt that has only a text gets a single variant labelled "A" with the same text, so
    // later code can rely on the list not being empty.
    SnippetVariant v;
    v.label = QStringLiteral("A");
    v.text = snippet.text;
    snippet.variants.append(v);
    return true;
}

// The prompt object itself, or the "data" wrapper's content when only that is usable.
QJsonObject unwrapPromptObject(const QJsonObject& o)
{
    return promptIsWrappedInData(o) ? o.value(QLatin1String("data")).toObject() : o;
}

// Parses the bytes and reports through `ok` whether the syntax was valid; whether the root is an
// object is tested later. The prefix is expected to end inside an open bracket, as in "(error:",
// which the message closes after the error text.
QJsonDocument parseWithWarning(const QByteArray& bytes, const char* prefix, const QString& path, bool* ok)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    *ok = error.error == QJsonParseError::NoError;
    if (!*ok)
        qCWarning(prompts_log) << prefix << error.errorString() << ") in:" << path;
    return document;
}

} // namespace

// Fills the record from a parsed document and is shared by the JSON and zip readers. It returns
// false for a root that is not an object, a "text" of the wrong type, or a prompt with neither
// text nor variants; other bad members do not stop the read. A false result can leave the record
// partly filled.
bool SnippetCollection::deserializeSnippetFromJsonObject(const QJsonDocument& document, Snippet& snippet,
                                                         QString* version)
{
    if (!document.isObject()) {
        qCWarning(prompts_log, "JSON document is not an object");
        return false;
    }
    const QJsonObject o = unwrapPromptObject(document.object());
    readVersion(o, version);

    const QJsonValue text = o.value(QLatin1String("text"));
    // A missing text is allowed here because the variants may supply it later; only a text of
    // another type ends the read.
    if (!text.isUndefined()) {
        if (!text.isString()) {
            qCWarning(prompts_log, "Invalid 'text' field type in JSON");
            return false;
        }
        snippet.text = text.toString();
    }
    readOptionalString(o, "name", snippet.name, "Invalid 'name' field type in JSON");
    // The seed comes from the file path, not from the document, so a record without a path gets an
    // empty seed.
    snippet.seed = snippet.filePath.isEmpty() ? QString() : seedFromFilePath(snippet.filePath);
    // Set before the read so that a missing or mistyped uuid ends up as UUID_NONE, the value
    // ensureSnippetUuid replaces when the prompt is written.
    snippet.uuid = Snippet::UUID_NONE;
    readOptionalString(o, "uuid", snippet.uuid, "Invalid 'uuid' field type in JSON");
    readDatetime(o, snippet);
    readOptionalString(o, "category", snippet.category, "Invalid 'category' field type in JSON");
    if (o.value(QLatin1String("titleDescription")).isString())
        snippet.titleDescription = o.value(QLatin1String("titleDescription")).toString();
    if (o.value(QLatin1String("titlePicture")).isString())
        snippet.titlePicture = o.value(QLatin1String("titlePicture")).toString();
    // Variants must be read before the fixups, which decide from them whether the document is a
    // prompt at all.
    readVariants(o, snippet);
    return applyTextFixups(snippet);
}

bool SnippetCollection::deserializeSnippetFromJsonFile(const QString& path, Snippet& snippet, QString* version)
{
    if (!beginFileRead(path, snippet, version, "JSON file does not exist:"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(prompts_log) << "Failed to open JSON file:" << path;
        return false;
    }
    bool ok = false;
    const QJsonDocument document = parseWithWarning(file.readAll(), "Failed to parse JSON file (error:", path, &ok);
    return ok && deserializeSnippetFromJsonObject(document, snippet, version);
}

bool SnippetCollection::deserializeSnippetFromZipFile(const QString& path, Snippet& snippet, QString* version)
{
    if (!beginFileRead(path, snippet, version, "Zip file does not exist:"))
        return false;
    const QByteArray bytes = readSnippetJsonFromZip(path);
    // Empty bytes are the failure signal of the zip reader, so they are reported here and not
    // passed on to the JSON parser.
    if (bytes.isEmpty()) {
        qCWarning(prompts_log) << "Failed to read JSON from zip:" << path;
        return false;
    }
    bool ok = false;
    const QJsonDocument document = parseWithWarning(bytes, "Failed to parse JSON from zip (error:", path, &ok);
    return ok && deserializeSnippetFromJsonObject(document, snippet, version);
}

bool SnippetCollection::loadSnippetFromFile(const QString& path, Snippet& snippet, QString* version)
{
    // The suffix alone picks the reader, in either letter case: "a.ZIP" is read as an archive and
    // every other name as plain JSON.
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return deserializeSnippetFromZipFile(path, snippet, version);
    return deserializeSnippetFromJsonFile(path, snippet, version);
}

} // namespace vel
