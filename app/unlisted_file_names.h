#pragma once

#include <QString>
#include <QStringList>

// File names the program cannot list. Qt names files by UTF-8 and leaves every name that is not
// valid UTF-8 (a Latin-1 "café.png" from an old archive) out of its listings, so that such a
// file can be neither shown nor opened.
namespace unlisted_file_names {

// The regular files of the folder whose names are not valid UTF-8 and that match the name
// filters, each written with its bytes that are no character as "\xE9".
QStringList undecodable_image_names(const QString& folder, const QStringList& name_filters);

} // namespace unlisted_file_names
