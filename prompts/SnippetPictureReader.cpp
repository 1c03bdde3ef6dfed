// Reading the reference pictures of prompt files, with the process-wide cache.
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

// Falls back to the whole picture unless all four keys are present, so {"x":0.5} gives (0, 0, 1,
// 1). Once the keys are there, a value that is not a number reads as 0.
QRectF rectFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const bool complete = value.isObject() && o.contains(QLatin1String("x")) && o.contains(QLatin1String("y"))
        && o.contains(QLatin1String("width")) && o.contains(QLatin1String("height"));
    if (!complete)
        return QRectF(0.0, 0.0, 1.0, 1.0);
    return QRectF(o.value(QLatin1String("x")).toDouble(0.0), o.value(QLatin1String("y")).toDouble(0.0),
                  o.value(QLatin1String("width")).toDouble(0.0), o.value(QLatin1String("height")).toDouble(0.0));
}

// A missing key arrives as an undefined value and counts as true; so does a value of another type,
// such as the string "false".
bool boolOrTrue(const QJsonValue& value)
{
    return value.isBool() ? value.toBool() : true;
}

SnippetPicture pictureFromJson(const QJsonObject& o, int position)
{
    SnippetPicture picture;
    picture.base64image = o.value(QLatin1String("base64image")).toString();
    const QJsonValue slot = o.value(QLatin1String("slotNumber"));
    // A slot number that is missing or not numeric falls back to the 1-based position; a numeric
    // one that is not whole, such as 2.5, becomes 0 instead.
    picture.slotNumber = slot.isDouble() ? slot.toInt(0) : position;
    picture.active = boolOrTrue(o.value(QLatin1String("active")));
    const QJsonValue fileName = o.value(QLatin1String("originalFileName"));
    if (fileName.isString())
        picture.originalFileName = fileName.toString();
    for (const QJsonValue& element : o.value(QLatin1String("variants")).toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject setting = element.toObject();
        SnippetPictureVariant v;
        v.active = boolOrTrue(setting.value(QLatin1String("active")));
        v.rectCrop = rectFromJson(setting.value(QLatin1String("rectCrop")));
        picture.variants.append(v);
    }
    return picture;
}

QString positionKey(int position)
{
    return QStringLiteral("ref%1").arg(position);
}

// Cleans the path and dispatches by suffix; anything else has no pictures.
SnippetPictureMap picturesFromPath(const QString& path, Qt::CaseSensitivity suffixCase)
{
    const QString clean = cleanAbsoluteFilePath(path);
    if (clean.endsWith(QLatin1String(".zip"), suffixCase))
        return SnippetCollection::extractPicturesFromZipFile(clean);
    if (clean.endsWith(QLatin1String(".json"), suffixCase))
        return SnippetCollection::extractPicturesFromJsonFile(clean);
    return {};
}

} // namespace

SnippetPictureMap SnippetCollection::extractPicturesFromJsonObject(const QJsonObject& object)
{
    SnippetPictureMap pictures;
    const QJsonValue images = object.value(QLatin1String("images"));
    if (!images.isArray())
        return pictures;
    int position = 0;
    for (const QJsonValue& element : images.toArray()) {
        // Counts the element before judging it, so skipped ones leave a gap in the keys: ["a", 5,
        // "b"] gives ref1 and ref3. A default key thus stays tied to the element's place in the
        // file.
        ++position;
        if (element.isString()) {
            SnippetPicture picture;
            picture.base64image = element.toString();
            picture.slotNumber = position;
            pictures.insert(positionKey(position), picture);
            continue;
        }
        const QJsonObject o = element.toObject();
        if (!element.isObject() || !o.value(QLatin1String("base64image")).isString())
            continue;
        const QJsonValue ref = o.value(QLatin1String("ref"));
        // An explicit "ref" wins over the position. insert() replaces an equal key, so when two
        // elements share a name the later one stays.
        pictures.insert(ref.isString() ? ref.toString() : positionKey(position), pictureFromJson(o, position));
    }
    return pictures;
}

SnippetPictureMap SnippetCollection::extractPicturesFromJsonFile(const QString& path)
{
    // A file that is gone counts as having no pictures and is not logged; one that exists but
    // cannot be opened or parsed gets a warning.
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(prompts_log) << "Failed to open JSON file:" << path;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(prompts_log) << "Failed to parse JSON file (error:" << error.errorString()
                               << ") in:" << path;
        return {};
    }
    return extractPicturesFromJsonObject(document.object());
}

SnippetPictureMap SnippetCollection::extractPicturesFromZipFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    // An unreadable archive gives empty bytes, which parse to a null document, so the isObject()
    // test covers read and parse failures alike.
    const QJsonDocument document = QJsonDocument::fromJson(readSnippetJsonFromZip(path));
    if (!document.isObject())
        return {};
    return extractPicturesFromJsonObject(document.object());
}

// Goes to the file without consulting or filling the cache, and accepts the suffix in any letter
// case.
SnippetPictureMap SnippetCollection::referencePicturesFromPromptFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    return picturesFromPath(path, Qt::CaseInsensitive);
}

// Looks in the cache by seed before using the path, so a cached snippet gets its pictures even
// with an empty file path. Storing is left to fetchReferencePicturesForSnippet.
SnippetPictureMap readReferencePicturesForSnippet(const Snippet& snippet, Qt::CaseSensitivity suffixCase)
{
    const auto cached = SnippetCollection::s_cachedPictures.constFind(snippet.seed);
    if (cached != SnippetCollection::s_cachedPictures.cend())
        return cached.value();
    if (snippet.filePath.isEmpty())
        return {};
    return picturesFromPath(snippet.filePath, suffixCase);
}

SnippetPictureMap SnippetCollection::fetchReferencePicturesForSnippet(const Snippet& snippet)
{
    SnippetPictureMap pictures = readReferencePicturesForSnippet(snippet, Qt::CaseSensitive);
    // An empty result is not stored, so a file without pictures is read again on the next call and
    // a picture added later is found.
    if (!pictures.isEmpty() && (snippet.options & SnippetCollectionOption::CacheReferencePictures))
        s_cachedPictures.insert(snippet.seed, pictures);
    return pictures;
}

// The cache is static, so a cached seed is answered even when this collection does not hold it.
// Otherwise the seed leads through m_seedIndex to the snippet, whose overload reads the file.
SnippetPictureMap SnippetCollection::fetchReferencePicturesForSnippet(const QString& seed)
{
    const auto cached = s_cachedPictures.constFind(seed);
    if (cached != s_cachedPictures.cend())
        return cached.value();
    // -1 marks an unknown seed; the upper bound rejects an index entry that points past the list.
    const int position = m_seedIndex.value(seed, -1);
    if (position < 0 || position >= m_snippets.size())
        return {};
    return fetchReferencePicturesForSnippet(m_snippets.at(position));
}

} // namespace vel
