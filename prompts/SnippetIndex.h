#pragma once

#include "Snippet.h"
#include "SnippetIndexEntry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace vel {

inline const QString kSnippetIndexFileName = QStringLiteral("snippets.index.json");

// Line breaks flattened, white space simplified, cut to `maxLength` UTF-16 units.
QString snippetTextPreview(const QString& text, int maxLength = 200);

// CRC-32 (zip/zlib) of a file's whole content; `crc` is 0 unless it succeeds.
bool computeFileCrc32(const QString& path, quint32* crc);

// The in-memory index of one prompt folder, a cache that lets unchanged files
// be listed without parsing them. Entries are keyed by their exact file name,
// so files differing only in letter case keep their own entries.
class SnippetIndex
{
public:
    void clear();
    bool loadFromDirectory(const QString& folder);
    bool saveToDirectory(const QString& folder) const;

    const SnippetIndexEntry* findByRelativePath(const QString& relativePath) const;
    void upsert(const SnippetIndexEntry& entry);
    void removeByRelativePath(const QString& relativePath);
    const QList<SnippetIndexEntry>& entries() const { return m_entries; }

    bool entryMatchesFile(const SnippetIndexEntry& entry, const QString& folder) const;
    bool crc32ForFile(const QString& filePath, quint32* crc) const;

    static void fillSizeAndMtime(SnippetIndexEntry& entry, const QString& filePath);
    static SnippetIndexEntry entryFromSnippet(const Snippet& snippet, quint32 crc);
    static Snippet snippetFromEntry(const SnippetIndexEntry& entry, const QString& filePath);

    void rebuildLookups();

private:
    QList<SnippetIndexEntry> m_entries;
    QHash<QString, int> m_lookup; // file name -> position
};

} // namespace vel
