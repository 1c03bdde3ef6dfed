#pragma once

#include <QString>
#include <QStringList>

namespace vel {

// Raw camera name patterns ("*.3fr", ...). "*.hdr" is among them although the
// image list has it too: such files are treated as raw when loaded.
const QStringList& raw_file_name_filters();

// The image list followed by the raw list (so "*.hdr" appears twice).
const QStringList& all_image_file_name_filters();

// True when the lower-case suffix (no dot) matches a raw pattern.
bool is_raw_suffix(const QString& lower_suffix);

// Suffix-derived source flags of a loaded file; is_raw only when neither of
// the other two is set.
struct file_type_flags
{
    bool is_jpeg = false;
    bool is_tiff = false;
    bool is_raw = false;
};

file_type_flags file_type_flags_from_path(const QString& path);

} // namespace vel
