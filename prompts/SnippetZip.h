#pragma once

#include <QByteArray>
#include <QString>

#include <zip.h>

// The zip form of prompt files: one JSON entry named after the archive.
namespace vel {

// Entries larger than this are refused before anything is allocated for them.
inline constexpr qint64 kMaxZipEntryBytes = qint64(64) * 1024 * 1024;

// The archive's file name up to its first dot, followed by ".json".
QString snippetZipEntryName(const QString& zipPath);

// The prompt entry: the one named exactly `expectedName`, else the first file
// entry outside "__MACOSX" whose last path component is `expectedName`; -1 when none.
// Reading and patching both select through this.
zip_int64_t findSnippetJsonEntry(zip_t* archive, const QString& expectedName);

// The entry's bytes, read in chunks up to the cap; empty when the entry is
// larger than the cap, shorter or longer than declared, or unreadable.
QByteArray readZipEntryCapped(zip_t* archive, zip_uint64_t index);

// The bytes of the prompt entry of a zip prompt file; empty on any failure.
QByteArray readSnippetJsonFromZip(const QString& path);

// A new archive in memory holding `json` as its one UTF-8 named entry; empty
// on failure (logged).
QByteArray buildSingleEntryZip(const QByteArray& json, const QString& entryName);

// The archive with its prompt entry (as findSnippetJsonEntry selects it)
// holding `json` and every other entry as it was; empty when the archive
// cannot be read, has no prompt entry or cannot be written.
QByteArray replaceSnippetJsonInZip(const QByteArray& archiveBytes, const QString& expectedName,
                                   const QByteArray& json);

} // namespace vel
