// A prompt file as it lies in a folder: the first byte says JSON or zip, the
// rest is the file. Read whole, read for its pictures, and checked as an import.
#include "fuzz_support.h"

#include "prompts/SnippetCollection.h"
#include "prompts/SnippetZip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    using vel::SnippetCollection;
    if (size < 1)
        return 0;
    const bool zip = data[0] & 1;
    const QByteArray bytes = bl::fuzz::bytes_of(data + 1, size - 1);
    const QString path = bl::fuzz::write_file(bl::fuzz::fresh_folder(),
                                              zip ? QStringLiteral("prompt.zip") : QStringLiteral("prompt.json"), bytes);
    vel::Snippet snippet;
    QString version;
    SnippetCollection::loadSnippetFromFile(path, snippet, &version);
    SnippetCollection::referencePicturesFromPromptFile(path);
    if (zip) {
        vel::readSnippetJsonFromZip(path);
    } else {
        QString error;
        QString category;
        SnippetCollection::validatePromptJson(bytes, &error, &category);
        SnippetCollection::promptPayloadIsJsonObject(bytes);
    }
    return 0;
}
