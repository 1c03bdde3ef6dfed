// A prompt folder's index file, loaded with the folder it describes. The
// folder holds two prompt files and has a prompt file beside it that no entry
// may reach.
#include "fuzz_support.h"

#include "prompts/SnippetCollection.h"
#include "prompts/SnippetIndex.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Stores the input as a prompt folder's index and loads it twice: first the index alone, whose
// entries must be bare file names, then the collection at metadata depth, whose prompts must lie
// directly in that folder. The prompt files and the index have to be on disk before either load.
const QByteArray prompt_file = R"({"formatVersion":"1.1","name":"Sea","text":"A calm sea","category":"Nature"})";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const QString outer = bl::fuzz::fresh_folder();
    bl::fuzz::write_file(outer, QStringLiteral("outside.json"), prompt_file);
    const QString folder = QDir(outer).filePath(QStringLiteral("prompts"));
    QDir().mkpath(folder);
    bl::fuzz::write_file(folder, QStringLiteral("sea.json"), prompt_file);
    bl::fuzz::write_file(folder, QStringLiteral("outside.json"), prompt_file);
    bl::fuzz::write_file(folder, vel::kSnippetIndexFileName, bl::fuzz::bytes_of(data, size));

    vel::SnippetIndex index;
    index.loadFromDirectory(folder);
    for (const vel::SnippetIndexEntry& entry : index.entries()) {
        const QString name = entry.relativePath;
        // An entry "../outside.json" fails here on its slash; the backslash is refused too, being
        // a separator on Windows.
        BL_FUZZ_CHECK(!name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\'),
                      name);
    }
    vel::SnippetCollection collection;
    collection.setStoragePath(folder);
    collection.loadSnippets(vel::SnippetLoadDepth::Metadata);
    // The parent folder is compared, not the file name, because "outside.json" exists both in the
    // folder and one level above it.
    for (const vel::Snippet& snippet : collection.getSortedItems(true))
        BL_FUZZ_CHECK(QFileInfo(snippet.filePath).absolutePath() == QFileInfo(folder).absoluteFilePath(),
                      snippet.filePath);
    return 0;
}
