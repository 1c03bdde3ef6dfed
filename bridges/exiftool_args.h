#pragma once

#include "vel/image/exif_tag_map.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vel::exiftool_args {

// Every task is sent as argument lines, so a line break in any text would let
// it add options of its own. These builders refuse such input: no task data.

// Tag names as the tool spells them, optionally with a group and a "#".
bool valid_tag_name(const QString& name);
// No control character at all (line breaks included).
bool safe_text(const QString& text);
// The path as sent: absolute, so it can never read as an option.
std::optional<QString> argument_path(const QString& path);

std::optional<QByteArray> read_all(const QString& path, bool group_prefixes);
std::optional<QByteArray> read_specific(const QString& path, const QStringList& names);
// read_specific of the few tags a thumbnail needs; for a JPEG the tool then
// skips maker notes and trailers, where none of them lives.
std::optional<QByteArray> read_named(const QString& path, const QStringList& names);
// read_named of several files in one task, all JPEGs or none (the tool skips
// the same parts of each); no task data when a path or a name is refused.
std::optional<QByteArray> read_named_of_files(const QStringList& paths, const QStringList& names);
// The output of a task on several files cut into each file's part, in the
// order of paths: the tool heads each part with "======== " and the path as
// sent (a line break in a value comes out as "."). A file it did not read
// gets an empty part.
QList<QByteArray> split_file_outputs(const QByteArray& output, const QStringList& sent_paths);
// The file at path with the tags set, written as a new file at output (where
// no file may stand: the tool does not replace one); path stays as it is.
std::optional<QByteArray> write(const QString& path, const exif_tag_map& tags, const QString& output);

// The tool's "-Name=Value" lines. Without keep_bare_lines, lines holding no
// "=" are skipped; with it they count as a name with an empty value.
exif_tag_map parse_output(const QByteArray& output, bool keep_bare_lines);

} // namespace vel::exiftool_args
