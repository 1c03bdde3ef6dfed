// The tag operations of vel::exiftool: argument lines out, tag maps back.
#include "exiftool.h"

#include "exiftool_args.h"
#include "exiftool_data.h"
#include "exiftool_log.h"

#include "vel/core/atomic_file_writer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace vel {

namespace {
const char* const op_read = "read";
const char* const op_read_specific = "read specific tags";
const char* const op_write = "write";

// Waits for a task started on this thread and releases it; the output, or nothing when the wait failed.
std::optional<QByteArray> await_task(exif_response* response, const QString& path, const char* operation)
{
    std::optional<QByteArray> output;
    if (response->await(exiftool::task_time_limit_ms))
        output = response->get_data();
    else
        qCWarning(lc_exiftool, "run_task: %s task for '%s' failed: %s.", operation, qUtf8Printable(path),
                  qUtf8Printable(response->error_string()));
    delete response; // the worker reaches it only through its shared state
    return output;
}

// Runs one task and waits for it.
std::optional<QByteArray> run_task(const QString& path, const char* operation, const QByteArray& data)
{
    return await_task(exiftool::start_task(path, QString::fromLatin1(operation), data), path, operation);
}

const QStringList& look_tags()
{
    static const QStringList names{
        QStringLiteral("LookAmount"),
        QStringLiteral("LookGroup"),
        QStringLiteral("LookName"),
        QStringLiteral("LookParametersCameraProfile"),
        QStringLiteral("LookParametersConvertToGrayscale"),
        QStringLiteral("LookParametersLookTable"),
        QStringLiteral("LookParametersProcessVersion"),
        QStringLiteral("LookParametersToneCurvePV2012"),
        QStringLiteral("LookParametersToneCurvePV2012Blue"),
        QStringLiteral("LookParametersToneCurvePV2012Green"),
        QStringLiteral("LookParametersToneCurvePV2012Red"),
        QStringLiteral("LookParametersVersion"),
        QStringLiteral("LookSupportsAmount"),
        QStringLiteral("LookSupportsMonochrome"),
        QStringLiteral("LookSupportsOutputReferred"),
        QStringLiteral("LookUuid"),
        QStringLiteral("OverrideLookVignette"),
    };
    return names;
}

const QStringList& file_name_tags()
{
    static const QStringList names{QStringLiteral("FileName"), QStringLiteral("Directory")};
    return names;
}

// Written back, these would set the saved file's times to the source's.
const QStringList& file_date_tags()
{
    static const QStringList names{QStringLiteral("FileAccessDate"), QStringLiteral("FileCreateDate"),
                                   QStringLiteral("FileModifyDate")};
    return names;
}

const QStringList& structural_tags()
{
    static const QStringList names{
        QStringLiteral("ThumbnailLength"),  QStringLiteral("ThumbnailOffset"),
        QStringLiteral("ThumbnailImage"),   QStringLiteral("PhotoshopThumbnail"),
        QStringLiteral("Compression"),      QStringLiteral("BitsPerSample"),
        QStringLiteral("SamplesPerPixel"),  QStringLiteral("YCbCrPositioning"),
        QStringLiteral("YCbCrSubSampling"), QStringLiteral("ComponentsConfiguration"),
        QStringLiteral("ImageHeight"),      QStringLiteral("ImageWidth"),
        QStringLiteral("FilePermissions"),
    };
    return names;
}

// Pseudo tags that act on the file system instead of the file's metadata:
// they move, link or re-own the written file, or make the tool read another
// file. Any file can carry them as XMP properties of its own.
const QStringList& file_system_tags()
{
    static const QStringList names{QStringLiteral("HardLink"),    QStringLiteral("SymLink"),
                                   QStringLiteral("TestName"),    QStringLiteral("FilePermissions"),
                                   QStringLiteral("FileUserID"),  QStringLiteral("FileGroupID"),
                                   QStringLiteral("Geotag"),      QStringLiteral("Geosync"),
                                   QStringLiteral("Geotime"),     QStringLiteral("ZoneIdentifier")};
    return names;
}

void remove_names(exif_tag_map& tags, const QStringList& names)
{
    for (const QString& name : names)
        tags.remove(name);
}

// The tool takes tag names in any case and with a group in front.
void remove_names_in_any_spelling(exif_tag_map& tags, const QStringList& names)
{
    tags.removeIf([&names](exif_tag_map::iterator entry) {
        QString name = entry.key();
        name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
        if (name.endsWith(QLatin1Char('#')))
            name.chop(1);
        return names.contains(name, Qt::CaseInsensitive);
    });
}
// A read of the tags the task data names.
exif_tag_map read_some(const QString& path, const std::optional<QByteArray>& data, bool keep_bare_lines)
{
    if (!data)
        return {};
    exiftool_worker_init();
    const auto output = run_task(path, op_read_specific, *data);
    return output ? exiftool_args::parse_output(*output, keep_bare_lines) : exif_tag_map{};
}
} // namespace

exif_tag_map exiftool::read_tags(const QString& path, bool group_prefixes, bool dump)
{
    const auto data = exiftool_args::read_all(path, group_prefixes);
    if (!data)
        return {};
    exiftool_worker_init();
    const auto output = run_task(path, op_read, *data);
    if (!output)
        return {};
    exif_tag_map tags = exiftool_args::parse_output(*output, false);
    if (dump) {
        qCDebug(lc_exiftool, "%s: tags of '%s':", __func__, qUtf8Printable(path));
        for (auto it = tags.cbegin(); it != tags.cend(); ++it)
            qCDebug(lc_exiftool, "  %s = %s", qUtf8Printable(it.key()), qUtf8Printable(it.value()));
    }
    return tags;
}

exif_tag_map exiftool::read_specific_tags(const QString& path, const QStringList& names)
{
    return read_some(path, exiftool_args::read_specific(path, names), true);
}

exiftool::pending_read exiftool::start_specific_tags_read(const QString& path, const QStringList& names)
{
    pending_read pending;
    pending.path = path;
    const auto data = exiftool_args::read_specific(path, names);
    if (!data)
        return pending;
    exiftool_worker_init();
    pending.response = start_task(path, QString::fromLatin1(op_read_specific), *data);
    return pending;
}

exif_tag_map exiftool::take_specific_tags(pending_read& pending)
{
    exif_response* response = std::exchange(pending.response, nullptr);
    if (!response)
        return {};
    const auto output = await_task(response, pending.path, op_read_specific);
    return output ? exiftool_args::parse_output(*output, true) : exif_tag_map{};
}

exif_tag_map exiftool::read_named_tags(const QString& path, const QStringList& names)
{
    return read_some(path, exiftool_args::read_named(path, names), false);
}

QList<exif_tag_map> exiftool::read_named_tags_of_files(const QStringList& paths, const QStringList& names)
{
    QList<exif_tag_map> tags(paths.size());
    // The tool skips parts of a JPEG only: those go together, the rest apart.
    for (const bool jpeg : {true, false}) {
        QList<qsizetype> at;
        QStringList sent;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString suffix = QFileInfo(paths[i]).suffix().toLower();
            const auto file = exiftool_args::argument_path(paths[i]);
            if (file && jpeg == (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))) {
                at << i;
                sent << *file;
            }
        }
        if (sent.size() == 1)
            tags[at.first()] = read_named_tags(paths[at.first()], names);
        if (sent.size() < 2)
            continue;
        const auto data = exiftool_args::read_named_of_files(sent, names);
        if (!data)
            continue;
        exiftool_worker_init();
        const auto output = run_task(sent.first(), op_read_specific, *data);
        if (!output)
            continue;
        const QList<QByteArray> parts = exiftool_args::split_file_outputs(*output, sent);
        for (qsizetype k = 0; k < sent.size(); ++k)
            tags[at[k]] = exiftool_args::parse_output(parts[k], false);
    }
    return tags;
}

exif_response* exiftool::write_tags_async(const QString& path, const exif_tag_map& tags, const QString& output)
{
    const auto data = exiftool_args::write(path, tags, output);
    if (!data)
        return nullptr;
    exiftool_worker_init();
    return start_task(path, QString::fromLatin1(op_write), *data);
}

bool exiftool::write_tags(const QString& path, const exif_tag_map& tags)
{
    if (!exiftool_args::argument_path(path))
        return false;
    // Never into the file itself: a crash or a full disk while the tool copies
    // back would cut it off. The tool writes a new file beside it, which then
    // takes the original's place, permissions and links in one rename.
    atomic_file_writer replacement(path);
    if (!replacement.is_valid()) {
        qCWarning(lc_exiftool, "%s: Cannot write beside '%s': %s", __func__, qUtf8Printable(path),
                  qUtf8Printable(replacement.error_string()));
        return false;
    }
    QFile::remove(replacement.path()); // the tool writes only files that do not exist
    exif_response* response = write_tags_async(path, tags, replacement.path());
    if (!response)
        return false;
    const bool answered = response->await(task_time_limit_ms);
    const QString output = QString::fromUtf8(response->get_data());
    delete response;
    if (!answered) {
        qCWarning(lc_exiftool, "%s: No answer writing '%s'.", __func__, qUtf8Printable(path));
        return false;
    }
    if (output.contains(QLatin1String("files weren't updated due to errors")) || !QFileInfo::exists(replacement.path())) {
        qCWarning(lc_exiftool, "%s: Failed to execute command on '%s': '%s'.", __func__, qUtf8Printable(path),
                  qUtf8Printable(output));
        return false;
    }
    if (!replacement.commit()) {
        qCWarning(lc_exiftool, "%s: Could not replace '%s': %s", __func__, qUtf8Printable(path),
                  qUtf8Printable(replacement.error_string()));
        return false;
    }
    return true;
}

exif_tag_map exiftool::remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_file_names)
{
    const QStringList& forbidden = exiftool_data::forbidden_tags();
    exif_tag_map kept;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        // A name or value the tool could not take as written would fail the
        // whole write, and with it the tags the saver sets.
        if (!exiftool_args::valid_tag_name(it.key()) || !exiftool_args::safe_text(it.value()))
            continue;
        if (!std::binary_search(forbidden.cbegin(), forbidden.cend(), it.key()))
            kept.insert(it.key(), it.value());
    }
    remove_names(kept, look_tags());
    if (!keep_file_names)
        remove_names_in_any_spelling(kept, file_name_tags());
    remove_names_in_any_spelling(kept, file_date_tags());
    remove_names_in_any_spelling(kept, file_system_tags());
    remove_names(kept, structural_tags());
    return kept;
}

} // namespace vel
