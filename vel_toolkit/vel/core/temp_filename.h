#pragma once

#include <QString>

namespace vel {

// A path in the temporary folder, "<prefix>-" and six random letters with the
// extension, that no existing file has. The file is not created.
QString get_temp_filename(QString extension, QString prefix);

} // namespace vel
