// File names of new prompt files.
#include "FileNameLimits.h"
#include "SnippetCollection.h"
#include "SnippetIndex.h"

#include "vel/core/safe_path.h"

#include <QDir>
#include <QFileInfo>

namespace vel {

namespace {

// 200 units plus "_999999" and ".json" make 212, which stays below the 255 units NTFS allows for a
// name.
constexpr int kMaxBaseNameUnits = 200;
constexpr int kMaxNumber = 999999;

const QLatin1String kLegacyPromptsFileName("prompts.json");

bool isReservedFileName(const QString& fileName)
{
    return fileName.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0
        || fileName.compare(kLegacyPromptsFileName, Qt::CaseInsensitive) == 0;
}

// A loaded folder hides a JSON file behind a zip of the same stem, so a new
// file of either form must not share its stem with the other.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || isReservedFileName(info.fileName()))
        return true;
    // "a.json" counts as taken when "a.zip" exists, and the other way round.
    const QString stem = info.dir().filePath(info.completeBaseName());
    return QFileInfo::exists(stem + QLatin1String(".json")) || QFileInfo::exists(stem + QLatin1String(".zip"));
}

} // namespace

// Characters are replaced one for one, so the length stays the same and different texts can meet:
// "a/b" and "a:b" both become "a_b". The numbering in generateNextSnippetFilePath then keeps their
// files apart.
QString SnippetCollection::sanitizeFileName(const QString& text) const
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString result = text;
    for (QChar& c : result) {
        if (forbidden.contains(c) || isControlCharacter(c))
            c = QLatin1Char('_');
    }
    // A leading dot would hide the file.
    for (QChar& c : result) {
        // Stops at the first other character: "..a.b" becomes "__a.b".
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('_');
    }
    return result;
}

// Prompts without a name share the base "snippet", so the second one is stored as "snippet_2".
QString SnippetCollection::getBaseFileName(const Snippet& snippet) const
{
    QString base = sanitizeFileName(snippet.name.isEmpty() ? QStringLiteral("snippet") : snippet.name);
    if (base.isEmpty())
        base = QStringLiteral("snippet");
    return safe_path_component(truncateToUtf16Units(base, kMaxBaseNameUnits), QStringLiteral("snippet"));
}

QString SnippetCollection::genereateSnippetFileNameNoSeed(const Snippet& snippet) const
{
    // The form follows the snippet's own options, so these must be set before a name is asked for.
    // The extension is added after the base was shortened and cannot be cut off.
    const QString extension = (snippet.options & SnippetCollectionOption::StoreAsZip) ? QStringLiteral(".zip")
                                                                                      : QStringLiteral(".json");
    return QDir(m_storagePath).absoluteFilePath(QStringLiteral("%1%2").arg(getBaseFileName(snippet), extension));
}

// The plain name is tried first, then numbers from 2: "Tips.json", "Tips_2.json", "Tips_3.json".
// The search starts at 2 every time, so the number of a deleted file is used again. An empty
// result makes addSnippet fail.
QString SnippetCollection::generateNextSnippetFilePath(const Snippet& snippet) const
{
    const QString candidate = genereateSnippetFileNameNoSeed(snippet);
    if (!path_lies_inside(m_storagePath, candidate))
        return QString();
    if (!isTaken(candidate))
        return candidate;
    const QFileInfo info(candidate);
    const QString stem = info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir folder = info.absoluteDir();
    for (int n = 2; n <= kMaxNumber; ++n) {
        const QString path = folder.filePath(QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(extension));
        if (!isTaken(path) && path_lies_inside(m_storagePath, path))
            return path;
    }
    return QString();
}

} // namespace vel
