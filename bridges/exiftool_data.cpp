/*
 * Builds the list of names once, on the first call, from a Latin-1 table, and hands every caller a
 * reference to that one copy.
 */
#include "exiftool_data.h"

#include "exiftool_forbidden_table.h"

namespace vel::exiftool_data {

const QStringList& forbidden_tags()
{
    static const QStringList names = [] {
        QStringList list;
        list.reserve(detail::forbidden_tag_count);
        for (int i = 0; i < detail::forbidden_tag_count; ++i)
            list.append(QString::fromLatin1(detail::forbidden_tag_names[i]));
        return list;
    }();
    return names;
}

} // namespace vel::exiftool_data
