#pragma once

#include "vel/image/exif_tag_map.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Names and metadata of the files an AI result is saved to.
namespace ai_result_files {

// The base name (no extension) of a result: from the prompt for a generation;
// for an edit from the edited image's name (source_name, else
// current_source_name) without its earlier timestamp and variant part.
QString result_base_name(bool generate, const QString& prompt, const QString& timestamp_suffix,
                         const QString& variant_label, int variant_index, int variant_count,
                         const QString& source_name, const QString& current_source_name);

// {"prompt", "model"}, each only when its setting is on, its text is not empty
// and, for the model, when the catalogue knows it (model_name unset otherwise).
// Empty when there is nothing to say: no description is written then.
QJsonObject description(bool save_prompt, bool save_model, const QString& prompt,
                        const std::optional<QString>& model_name);

// The object as compact JSON text, the value of "XMP-dc:Description".
QString description_text(const QJsonObject& object);

// The prompt and model read back from such a text; empty where it holds none.
struct description_fields
{
    QString prompt;
    QString model;
};
description_fields read_description(const QString& text);

// The path a result is saved to: base_name.extension in the folder, or the
// first free numbered name ("base 2.ext", ...) when that is taken, so a result
// never replaces a file.
QString result_file_path(const QString& folder, const QString& base_name, const QString& extension);

// True when the bytes are an image Qt can read; format gets its name in lower
// case ("jpeg", "png", ...).
bool image_bytes_format(const QByteArray& bytes, QString* format);

// Writes result bytes to path through a part file that gets the tags before
// it gets the name, so the name never shows a result without them. On false,
// failed_path and error_number (errno, 0 when unknown) say what failed.
bool write_tagged_bytes(const QString& path, const QByteArray& bytes, const vel::exif_tag_map& tags,
                        QString* failed_path, int* error_number);

} // namespace ai_result_files
