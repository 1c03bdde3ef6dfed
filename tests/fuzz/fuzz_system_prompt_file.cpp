// System prompt files as they lie in their folder: up to three files (the
// input cut at NUL bytes, each part's first byte picking its file name). A
// second load finds the same prompts in the same files, the files lie in the
// folder, and a prompt named after the input can be saved and found again.
#include "fuzz_support.h"

#include "assistant/SystemPromptFileStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const names[] = {
    "a.json", "B.json", "tone.json", "Tone.json", "tone_2.json", "system_prompt.json", "z.JSON"};

QStringList files_of(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The prompts by id; their order follows the file names, which a load may change.
QString described(const QList<vel::SystemPromptRecord>& records)
{
    QStringList lines;
    for (const auto& r : records)
        lines.append(r.id + " / " + r.name);
    lines.sort();
    return lines.join('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const QString folder = bl::fuzz::fresh_folder();
    const QList<QByteArray> parts = bl::fuzz::bytes_of(data, size).split('\0');
    for (qsizetype i = 0; i < qMin<qsizetype>(parts.size(), 3); ++i) {
        const QByteArray& part = parts[i];
        const std::uint8_t pick = part.isEmpty() ? 0 : std::uint8_t(part[0]);
        bl::fuzz::write_file(folder, QString::fromLatin1(names[pick % (sizeof names / sizeof *names)]),
                             part.mid(1));
    }

    vel::SystemPromptFileStore first;
    first.setStoragePath(folder);
    first.load();
    const QStringList after_first = files_of(folder);
    vel::SystemPromptFileStore second;
    second.setStoragePath(folder);
    second.load();
    BL_FUZZ_CHECK(files_of(folder) == after_first, after_first.join('\n'));
    BL_FUZZ_CHECK(described(second.items()) == described(first.items()), described(second.items()));
    for (const vel::SystemPromptRecord& record : second.items()) {
        BL_FUZZ_CHECK(second.itemById(record.id).text == first.itemById(record.id).text, record.id);
        const QFileInfo file(second.filePathOf(record.id));
        BL_FUZZ_CHECK(file.isFile() && file.absolutePath() == QFileInfo(folder).absoluteFilePath(),
                      file.filePath());
    }

    // Any name can be saved: the file name leaves room for its numbering.
    const QString name = QString::fromUtf8(parts.first()).trimmed();
    if (name.isEmpty())
        return 0;
    const vel::SystemPromptRecord added{QStringLiteral("fuzz-added"), name, QStringLiteral("text")};
    BL_FUZZ_CHECK(second.upsert(added), name);
    BL_FUZZ_CHECK(second.upsert({QStringLiteral("fuzz-twin"), name, QStringLiteral("twin")}), name);
    vel::SystemPromptFileStore third;
    third.setStoragePath(folder);
    third.load();
    BL_FUZZ_CHECK(third.itemById(added.id).name == name, name);
    BL_FUZZ_CHECK(third.itemById(QStringLiteral("fuzz-twin")).text == QStringLiteral("twin"), name);
    return 0;
}
