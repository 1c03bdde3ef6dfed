/*
 * Keeps the raw name patterns in a single list from which both the combined filter list and the
 * suffix test are derived, so a pattern added there reaches them all. Each list is built on its
 * first call and then shared by reference.
 */
#include "raw_file_name_filters.h"

#include "image_file_name_filters.h"

#include <QFileInfo>

namespace vel {

const QStringList& raw_file_name_filters()
{
    static const QStringList filters{
        "*.3fr", "*.arw", "*.bay", "*.bmq", "*.cap", "*.cine", "*.cr2", "*.crw", "*.cs1",
        "*.dc2", "*.dcr", "*.dng", "*.drf", "*.dsc", "*.erf", "*.fff", "*.hdr", "*.ia",
        "*.iiq", "*.k25", "*.kc2", "*.kdc", "*.mdc", "*.mef", "*.mos", "*.mrw", "*.nef",
        "*.nrw", "*.orf", "*.pef", "*.ptx", "*.pxn", "*.qtk", "*.raf", "*.raw", "*.rdc",
        "*.rw2", "*.rwz", "*.sr2", "*.srf", "*.sti", "*.x3f"};
    return filters;
}

const QStringList& all_image_file_name_filters()
{
    static const QStringList filters = imageFileNameFilters() + raw_file_name_filters();
    return filters;
}

bool is_raw_suffix(const QString& lower_suffix)
{
    for (const QString& pattern : raw_file_name_filters()) {
        // mid(2) drops the leading "*.", so "*.cr2" is compared as "cr2"; a pattern without that
        // two-character prefix would not match.
        if (QStringView(pattern).mid(2) == lower_suffix)
            return true;
    }
    return false;
}

file_type_flags file_type_flags_from_path(const QString& path)
{
    // Only what follows the last dot counts: "a.b.NEF" gives "nef". A name without a dot gives an
    // empty suffix, which sets no flag.
    const QString suffix = QFileInfo(path).suffix().toLower();
    file_type_flags flags;
    flags.is_jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    flags.is_tiff = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    flags.is_raw = !flags.is_jpeg && !flags.is_tiff && is_raw_suffix(suffix);
    return flags;
}

} // namespace vel
