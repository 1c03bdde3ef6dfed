#pragma once

#include <QStringList>

namespace vel {

// Name patterns ("*.png", ...) of every format the image library reads, without
// raw camera formats. Shared by the folder step and the prompt library's scans.
const QStringList& imageFileNameFilters();

} // namespace vel
