#pragma once

#include <QString>

namespace vel {

// Why the file gives no picture, as a sentence for the user: it is gone or
// cannot be read, holds no picture the program reads, announces more pixels
// than the decode cap allows, or is damaged or incomplete. Asked after a load
// came back empty; reads no more than the file's header.
QString image_file_problem(const QString& path);

} // namespace vel
