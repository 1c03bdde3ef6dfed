/*
 * Decides whether the bytes of a prompt file hold a usable prompt, and gives back its category or
 * an error text. validatePromptJson parses the bytes, then tests format version, category and
 * content in that order, looking at the root object and at its "data" object. The smaller checks
 * share one convention: fail writes the message and returns false, pass empties the message and
 * returns true, so the last check run decides what the caller reads.
 */
#include "PromptValidation.h"
#include "SnippetCollection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vel {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

const char* const kNeedTextOrVariants =
    "Invalid prompt file: must include non-empty \"text\" or a non-empty \"variants\" array.";

bool fail(QString* error, const char* text)
{
    setError(error, QString::fromUtf8(text));
    return false;
}

// Emptying the message matters when the root's content fails and the "data" object then passes:
// the root's error must not survive a successful result.
bool pass(QString* error)
{
    setError(error, QString());
    return true;
}

} // namespace

bool checkPromptContent(const QJsonObject& object, QString* error)
{
    const QJsonValue text = object.value(QLatin1String("text"));
    const bool usableText = text.isString() && !text.toString().trimmed().isEmpty();
    if (!object.contains(QLatin1String("variants")))
        return usableText ? pass(error) : fail(error, kNeedTextOrVariants);

    const QJsonValue variants = object.value(QLatin1String("variants"));
    // A "variants" key that is present with another type, null included, rejects the object even
    // if its own "text" is usable.
    if (!variants.isArray())
        return fail(error, "Invalid prompt file: \"variants\" must be an array.");
    const QJsonArray array = variants.toArray();
    // An empty list counts like a missing one, so "text" alone decides.
    if (array.isEmpty())
        return usableText ? pass(error) : fail(error, kNeedTextOrVariants);

    bool variantWithText = false;
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return fail(error, "Invalid prompt file: each entry in \"variants\" must be an object.");
        const QJsonObject variant = element.toObject();
        // A variant may leave "text" out, but a null or a number there is an error.
        if (!variant.contains(QLatin1String("text")))
            continue;
        const QJsonValue variantText = variant.value(QLatin1String("text"));
        if (!variantText.isString())
            return fail(error, "Invalid prompt file: variant \"text\" must be a string.");
        // The loop runs on after a hit so that later entries are still type-checked:
        // [{"text":"a"}, 5] is rejected at the 5.
        variantWithText = variantWithText || !variantText.toString().trimmed().isEmpty();
    }
    if (usableText || variantWithText)
        return pass(error);
    return fail(error,
                "Invalid prompt file: must include non-empty \"text\" or at least one variant with non-empty \"text\".");
}

bool promptIsWrappedInData(const QJsonObject& object)
{
    if (checkPromptContent(object))
        return false;
    const QJsonValue data = object.value(QLatin1String("data"));
    return data.isObject() && checkPromptContent(data.toObject());
}

QString readPromptFormatVersion(const QJsonObject& object)
{
    const QJsonValue formatVersion = object.value(QLatin1String("formatVersion"));
    // A blank string still ends the search: a "formatVersion" of spaces gives an empty version
    // even if "version" is set, while a number falls through to "version".
    if (formatVersion.isString())
        return formatVersion.toString().trimmed();
    const QJsonValue version = object.value(QLatin1String("version"));
    if (version.isString())
        return version.toString().trimmed();
    return QString();
}

bool checkPromptFormatVersion(const QString& version, QString* error)
{
    constexpr int kMinimumMajor = 2;
    if (version.isEmpty())
        return pass(error);
    bool ok = false;
    // Just the part before the first dot counts: "2.7" gives 2 and passes, "1.9" gives 1 and
    // fails, and "v2" fails because it is no integer.
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok, 10);
    if (ok && major >= kMinimumMajor)
        return pass(error);
    setError(error, QStringLiteral("Unsupported prompt format version \"%1\" (minimum %2.0).")
                        .arg(version)
                        .arg(kMinimumMajor));
    return false;
}

namespace {

// The category of a document, from "data.category" first; false with the error on a wrong type.
bool readValidatedCategory(const QJsonObject& object, QString* category, QString* error)
{
    QString found;
    if (object.contains(QLatin1String("data"))) {
        const QJsonValue data = object.value(QLatin1String("data"));
        if (!data.isObject())
            return fail(error, "Invalid prompt file: \"data\" must be a JSON object.");
        const QJsonObject inner = data.toObject();
        if (inner.contains(QLatin1String("category"))) {
            const QJsonValue value = inner.value(QLatin1String("category"));
            if (!value.isString())
                return fail(error, "Invalid prompt file: \"data.category\" must be text.");
            found = value.toString().trimmed();
        }
    }
    // The root's category is a fallback for a missing or blank one in "data"; when "data" supplies
    // one, the root's is not looked at, not even its type.
    if (found.isEmpty() && object.contains(QLatin1String("category"))) {
        const QJsonValue value = object.value(QLatin1String("category"));
        if (!value.isString())
            return fail(error, "Invalid prompt file: \"category\" must be text.");
        found = value.toString().trimmed();
    }
    if (category)
        *category = found;
    return true;
}

} // namespace

bool SnippetCollection::promptPayloadIsJsonObject(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    return parseError.error == QJsonParseError::NoError && document.isObject();
}

bool SnippetCollection::validatePromptJson(const QByteArray& bytes, QString* error, QString* category)
{
    setError(error, QString());
    if (category)
        category->clear();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(error, "Invalid prompt file: could not parse JSON.");
    const QJsonObject object = document.object();

    if (!checkPromptFormatVersion(readPromptFormatVersion(object), error))
        return false;
    const QJsonValue data = object.value(QLatin1String("data"));
    if (data.isObject() && !checkPromptFormatVersion(readPromptFormatVersion(data.toObject()), error))
        return false;
    if (!readValidatedCategory(object, category, error))
        return false;

    // The root's own content has priority. If it fails and "data" is an object, the second check
    // overwrites the error; otherwise the root's error stands. The category is already filled in
    // at this point, even if the result is false.
    if (checkPromptContent(object, error))
        return true;
    if (data.isObject())
        return checkPromptContent(data.toObject(), error);
    return false;
}

} // namespace vel
