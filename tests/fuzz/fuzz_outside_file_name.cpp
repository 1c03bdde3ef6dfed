// Names from outside turned into file names of the project folder: a DAM
// asset as the connector lists it (its "name", else its "id"; input that is no
// JSON object is taken as the name itself), the same text as a prompt that
// names a generated image, and as a system prompt's name. Each name is one
// safe component within the limit that leaves room for what is added to it,
// and the real writer puts it into the folder twice, the second time numbered.
#include "fuzz_support.h"

#include "prompts/GeneratedImageNames.h"
#include "assistant/SystemPromptFileStore.h"
#include "connector/nexo_asset.h"
#include "dam/nexo_asset_identity.h"
#include "app/project_file_writer.h"

#include "vel/core/safe_path.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int file_name_max_bytes = 255;

void check_component(const QString& name, int suffix_bytes)
{
    BL_FUZZ_CHECK(vel::is_one_path_component(name), name);
    BL_FUZZ_CHECK(name.toUtf8().size() <= vel::safe_name_max_bytes, name);
    BL_FUZZ_CHECK(name.toUtf8().size() + suffix_bytes <= file_name_max_bytes, name);
}

// Into the folder twice as a download or a result is: a free numbered name, then the writer's ".part".
void check_written_twice(const QString& folder, const QString& name)
{
    QStringList written;
    for (int round = 0; round < 2; ++round) {
        const QString target = vel::uniqueNumberedFilePath(folder, name);
        QString failed;
        BL_FUZZ_CHECK(project_file_writer::write_bytes_replacing_file(target, "bytes", &failed), failed);
        const QFileInfo file(target);
        BL_FUZZ_CHECK(file.isFile() && file.absolutePath() == QFileInfo(folder).absoluteFilePath(), target);
        BL_FUZZ_CHECK(!written.contains(target), target);
        written.append(target);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const QByteArray bytes = bl::fuzz::bytes_of(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    vel::nexo::asset asset;
    if (document.isObject())
        asset = vel::nexo::parse_asset(document.object());
    else
        asset.name = QString::fromUtf8(bytes);
    const QString folder = bl::fuzz::fresh_folder();

    const QString download = nexo_asset::workspace_file_name(asset);
    check_component(download, int(sizeof " 999999.part") - 1);
    check_written_twice(folder, download);

    const QString result = vel::buildGeneratedImageBasename(asset.name, vel::generatedImageTimestampSuffix(),
                                                            QStringLiteral("A"), 0, 2) +
                           QStringLiteral(".jpeg");
    check_component(result, int(sizeof " 999999.part") - 1);
    check_written_twice(folder, result);

    // A system prompt's file: the name, a number, ".json" and the saver's temporary tail.
    check_component(vel::SystemPromptFileStore::sanitizeNameForFile(asset.name),
                    int(sizeof "_999999.json.XXXXXX") - 1);
    return 0;
}
