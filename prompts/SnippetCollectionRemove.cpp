// Removing prompts: by seed, duplicates and the oldest.
#include "SnippetCollection.h"
#include "SnippetFileFormat.h"
#include "SnippetIndex.h"

#include <QFile>

namespace vel {

void SnippetCollection::removeSnippetWithSeed(const QString& seed)
{
    const int position = positionOfSeed(seed);
    // positionOfSeed checks only the range, so the seed is compared before a file is deleted.
    if (position < 0 || m_snippets[position].seed != seed)
        return;
    // A copy, because removeAt destroys the list element while the path is needed before that and
    // the index entry is found by it.
    const Snippet record = m_snippets[position];
    removeIndexEntryForSnippet(record);
    if (!record.filePath.isEmpty() && QFile::exists(record.filePath))
        QFile::remove(record.filePath);
    s_cachedPictures.remove(seed);
    m_fullyLoaded.remove(seed);
    m_snippets.removeAt(position);
    // Later records have moved down by one, so the lookup is rebuilt before the signals reach code
    // that may use it. snippetRemoved carries the position the record had.
    rebuildSeedIndex();
    emit snippetRemoved(position);
    emit collectionChanged();
}

// Compares the text, the variant texts in order and the pictures; names, categories, dates and
// variant labels do not count. The picture files are read last, only when all texts agree.
bool SnippetCollection::compareEqualIncludingPictures(const Snippet& a, const Snippet& b)
{
    if (a.text != b.text || a.variants.size() != b.variants.size())
        return false;
    for (qsizetype i = 0; i < a.variants.size(); ++i) {
        if (a.variants[i].text != b.variants[i].text)
            return false;
    }
    // Files of other programs may carry ".JSON": a prompt with pictures must
    // never compare equal to one without, or the duplicate check deletes it.
    const SnippetPictureMap pa = readReferencePicturesForSnippet(a, Qt::CaseInsensitive);
    const SnippetPictureMap pb = readReferencePicturesForSnippet(b, Qt::CaseInsensitive);
    if (pa.size() != pb.size())
        return false;
    // With equal sizes, finding each key of one map in the other proves that both have the same
    // keys.
    for (auto it = pa.cbegin(); it != pa.cend(); ++it) {
        const auto other = pb.constFind(it.key());
        if (other == pb.cend() || other->base64image != it->base64image)
            return false;
    }
    return true;
}

// `snippet` must carry its full text and must not refer into m_snippets, which shrinks during the
// loop.
QSet<QString> SnippetCollection::removeDuplicatesOf(const Snippet& snippet)
{
    QSet<QString> removed;
    const QString preview = snippetTextPreview(snippet.text);
    // Runs backwards so that a removal shifts only records already visited.
    for (qsizetype i = m_snippets.size() - 1; i >= 0; --i) {
        // A copy, since the seed is still needed while its record is being removed.
        const QString seed = m_snippets[i].seed;
        if (seed == snippet.seed)
            continue;
        // A metadata-only record carries the preview: compare that before parsing its file.
        if (!m_fullyLoaded.contains(seed) && (m_snippets[i].text != preview || !ensureSnippetFullyLoaded(seed)))
            continue;
        // By now the record is fully loaded, so whole texts are compared and not previews.
        if (compareEqualIncludingPictures(snippet, m_snippets[i])) {
            removed.insert(seed);
            removeSnippetWithSeed(seed);
        }
    }
    return removed;
}

namespace {

// Equal dates give false, so the record found first stays the candidate. Two undated records are
// decided by the smaller seed, which makes the choice independent of their order in the list.
bool replacesOldestCandidate(const Snippet& record, const Snippet& candidate)
{
    const bool recordValid = record.datetime.isValid();
    const bool candidateValid = candidate.datetime.isValid();
    if (recordValid && candidateValid)
        return record.datetime < candidate.datetime;
    if (candidateValid)
        return true; // an undated record counts as older
    if (recordValid)
        return false;
    return record.seed < candidate.seed;
}

} // namespace

// Removes one record per call and returns its seed, or an empty set when there is nothing to
// remove. An undated record goes before even the earliest dated one.
QSet<QString> SnippetCollection::removeOldest()
{
    if (m_snippets.isEmpty())
        return {};
    qsizetype oldest = 0;
    for (qsizetype i = 1; i < m_snippets.size(); ++i) {
        if (replacesOldestCandidate(m_snippets[i], m_snippets[oldest]))
            oldest = i;
    }
    const QString seed = m_snippets[oldest].seed;
    removeSnippetWithSeed(seed);
    return {seed};
}

} // namespace vel
