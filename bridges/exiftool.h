#pragma once

#include "exif_response.h"

#include "vel/image/exif_tag_map.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vel {

// Creates the ExifTool worker thread and its worker when they don't exist yet.
void exiftool_worker_init();

// Every metadata read and write of the program. Each operation queues one task
// for the single stay-open ExifTool process and waits for its answer while the
// calling thread keeps processing events (user input excepted). Callable from
// any thread but the worker thread.
class exiftool : public QObject
{
    Q_OBJECT
public:
    static constexpr int task_time_limit_ms = 60000;

    // Settings key of the absolute path of the ExifTool program.
    static QString program_setting_key();
    static QString default_program();

    // Queues one task; the caller waits on the response and releases it
    // (delete or deferred deletion) when the wait is over.
    static exif_response* start_task(const QString& path, const QString& operation, const QByteArray& data);

    // Ends the child process and the worker thread; later asks for deferred
    // deletion of the thread object. The quit path calls it with false.
    static void shutdown(bool later);

    static exif_tag_map read_tags(const QString& path, bool group_prefixes = false, bool dump = false);
    static exif_tag_map read_specific_tags(const QString& path, const QStringList& names);
    // read_specific_tags() in two halves on one thread, so that other work runs while the
    // tool reads: the start queues the read, the take waits for it and gives the tags (once;
    // empty where the read gave none). A started read is taken before its path is forgotten.
    struct pending_read
    {
        QString path;
        exif_response* response = nullptr;
    };
    static pending_read start_specific_tags_read(const QString& path, const QStringList& names);
    static exif_tag_map take_specific_tags(pending_read& pending);
    // The tags of a picture shown small (exiftool_args::read_named).
    static exif_tag_map read_named_tags(const QString& path, const QStringList& names);
    // read_named_tags of each file, in their order, with one task for the
    // JPEGs and one for the rest: the tool's own cost per task is more than
    // twice that of a file.
    static QList<exif_tag_map> read_named_tags_of_files(const QStringList& paths, const QStringList& names);
    // Writes the file at path with the tags set as a new file, output, where
    // no file may stand. Null when a path, a name or a value cannot be sent safely.
    static exif_response* write_tags_async(const QString& path, const exif_tag_map& tags, const QString& output);
    // Sets the tags in the file at path: written into a new file beside it that
    // then replaces it in one rename, so a crash or a full disk leaves the old
    // file whole. Its permissions are kept; through a symbolic link the file
    // it names is replaced and the link stays.
    static bool write_tags(const QString& path, const exif_tag_map& tags);
    static exif_tag_map remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_file_names = false);

    // Routes the toolkit's metadata hook (vel/metadata_bridge.h) to the
    // operations above. Call once at start-up (tests: before loading images).
    static void install_metadata_bridge();

private:
    exiftool() = default;
};

} // namespace vel
