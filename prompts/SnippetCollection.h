#pragma once

#include "Snippet.h"
#include "SnippetCollectionOption.h"
#include "SnippetLoadDepth.h"
#include "SnippetPicture.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

namespace vel {

class SnippetIndex;

// One folder of prompt files held in memory, plus the reading and writing of
// single prompt files (JSON or zip) and their in-place updates.
class SnippetCollection : public QObject
{
    Q_OBJECT
public:
    explicit SnippetCollection(QObject* parent = nullptr);

    void setDefaultSnippetOptions(quint32 options);
    void setSnippetCollectionOptions(quint32 options);
    bool setStoragePath(const QString& folder);
    QString getStoragePath() const;
    bool ensureStorageDirectory();

    // Writes a new prompt file with a unique name and adds its record; an
    // empty record on failure. Without `variants` the record gets one variant
    // "A" with the text; with them, the file holds them from the first write.
    Snippet addSnippet(const QString& text, SnippetPictureMap pictures, const QString& name,
                       const QString& category, const QDateTime& datetime, const QString& uuid,
                       const QList<SnippetVariant>& variants = {});

    const QList<Snippet>& getItems() const { return m_snippets; }
    QList<Snippet> getSortedItems(bool byName) const;

    // File names of new prompts. A reserved name (the index file, the legacy
    // "prompts.json") counts as taken; empty when no numbered name is free.
    QString generateNextSnippetFilePath(const Snippet& snippet) const;
    QString genereateSnippetFileNameNoSeed(const Snippet& snippet) const;
    QString getBaseFileName(const Snippet& snippet) const;
    QString sanitizeFileName(const QString& text) const;

    bool tryGetFullyLoadedSnippet(const QString& seed, Snippet* out);
    bool ensureSnippetFullyLoaded(const QString& seed);

    void removeSnippetWithSeed(const QString& seed);
    QSet<QString> removeDuplicatesOf(const Snippet& snippet);
    QSet<QString> removeOldest();
    static bool compareEqualIncludingPictures(const Snippet& a, const Snippet& b);

    bool loadSnippets(SnippetLoadDepth depth);
    bool loadOneSnippetFile(const QString& path, SnippetLoadDepth depth, Snippet& out, bool* fromIndex,
                            SnippetIndex* index) const;

    bool updateSnippetVariants(const QString& seed, QList<SnippetVariant> variants);
    bool updateSnippetCategory(const QString& seed, const QString& category);

    void upsertIndexEntryForSnippet(const Snippet& snippet);
    void removeIndexEntryForSnippet(const Snippet& snippet);
    void rebuildSeedIndex();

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

signals:
    void snippetAdded(const QString& text);
    void snippetRemoved(int index);
    void collectionChanged();

private:
    int positionOfSeed(const QString& seed) const;
    void loadFileIntoList(const QString& path, SnippetLoadDepth depth, SnippetIndex& index, bool& dirty);

    QList<Snippet> m_snippets;
    QMap<QString, int> m_seedIndex;
    QSet<QString> m_fullyLoaded;
    QString m_storagePath;
    quint32 m_defaultOptions = 0;
    quint32 m_collectionOptions = 0;
};

} // namespace vel
