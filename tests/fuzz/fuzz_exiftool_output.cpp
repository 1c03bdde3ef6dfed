// ExifTool's answers and the tasks built from tags: read output parsed both
// ways, and tags (the output's, and NUL-separated name/value pairs of the
// input) turned into argument lines. Each tag must give exactly one line.
#include "fuzz_support.h"

#include "bridges/exiftool_args.h"

#include <QList>

namespace {

const QString target_path = QStringLiteral("/tmp/bl-fuzz-target.jpg");
const QString output_path = QStringLiteral("/tmp/.bl-fuzz-target-12345678.jpg");

void check_write(const vel::exif_tag_map& tags)
{
    const auto text = vel::exiftool_args::write(target_path, tags, output_path);
    if (!text)
        return;
    // An empty line, the path, "-o" with the new file's path and "-m", then one line per tag.
    BL_FUZZ_CHECK(text->count('\n') == 5 + tags.size(), QString::fromUtf8(*text));
}

void check_read_specific(const QStringList& names)
{
    const auto text = vel::exiftool_args::read_specific(target_path, names);
    if (!text)
        return;
    BL_FUZZ_CHECK(text->count('\n') == names.size() + 1, QString::fromUtf8(*text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const QByteArray input = bl::fuzz::bytes_of(data, size);
    for (const bool bare : {false, true}) {
        const vel::exif_tag_map tags = vel::exiftool_args::parse_output(input, bare);
        check_write(tags);
        check_read_specific(tags.keys());
    }
    vel::exif_tag_map pairs;
    const QList<QByteArray> parts = input.split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.insert(QString::fromUtf8(parts[i]), QString::fromUtf8(parts[i + 1]));
    check_write(pairs);
    check_read_specific(pairs.keys());
    return 0;
}
