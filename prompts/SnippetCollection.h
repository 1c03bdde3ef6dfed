#pragma once

#include "Snippet.h"
#include "SnippetCollectionOption.h"
#include "SnippetPicture.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace vel {

// One folder of prompt files held in memory, plus the reading and writing of
// single prompt files (JSON or zip) and their in-place updates.
class SnippetCollection : public QObject
{
    Q_OBJECT
public:
    explicit SnippetCollection(QObject* parent = nullptr);

    // Lower-case hex SHA-1 of the UTF-8 bytes of the cleaned absolute path.
    static QString seedFromFilePath(const QString& path);

    // Writers: give the snippet a real uuid first; the pictures are consumed.
    static bool serializeSnippetWithRefPicturesToJson(Snippet& snippet, SnippetPictureMap pictures,
                                                      const QString& path);
    static bool serializeSnippetWithRefPicturesToZip(Snippet& snippet, SnippetPictureMap pictures,
                                                     const QString& path);

    // Readers: `version` receives the document's format version text.
    static bool loadSnippetFromFile(const QString& path, Snippet& snippet, QString* version = nullptr);
    static bool deserializeSnippetFromJsonFile(const QString& path, Snippet& snippet, QString* version = nullptr);
    static bool deserializeSnippetFromZipFile(const QString& path, Snippet& snippet, QString* version = nullptr);
    static bool deserializeSnippetFromJsonObject(const QJsonDocument& document, Snippet& snippet,
                                                 QString* version = nullptr);

    static SnippetPictureMap extractPicturesFromJsonObject(const QJsonObject& object);
    static SnippetPictureMap extractPicturesFromJsonFile(const QString& path);
    static SnippetPictureMap extractPicturesFromZipFile(const QString& path);
    static SnippetPictureMap referencePicturesFromPromptFile(const QString& path);

    // Pictures of a snippet: from the cache, else its file (cached when its options ask).
    SnippetPictureMap fetchReferencePicturesForSnippet(const Snippet& snippet);
    SnippetPictureMap fetchReferencePicturesForSnippet(const QString& seed);

    static bool promptPayloadIsJsonObject(const QByteArray& bytes);
    // For documents from outside (imports, downloads); the texts are for the user.
    static bool validatePromptJson(const QByteArray& bytes, QString* error, QString* category);

    // In-place updates of single members of a prompt file.
    static bool updateTileMetadata(const QString& path, const QString& description, const QString& picture);
    static bool updateTitlePicture(const QString& path, const QString& picture);
    static bool updateCardTextFields(const QString& path, const QString& name, const QString& description);

    // Process-wide: seed -> reference pictures.
    static QMap<QString, SnippetPictureMap> s_cachedPictures;

protected:
    QList<Snippet> m_snippets;
    QMap<QString, int> m_seedIndex;
};

} // namespace vel
