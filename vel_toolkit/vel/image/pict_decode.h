#pragma once

#include <QString>

struct FIBITMAP;

namespace vel {

// Decodes a PICT file. The image library's PICT decoder reads on past the end
// of a damaged picture and never stops (a truncated file hangs its thread at
// full load); here its reads are counted, and a picture that keeps reading
// past its end, or far more than its size, is given up. Null then, as for any
// picture that cannot be decoded.
FIBITMAP* decode_pict_file(const QString& path, int flags);

} // namespace vel
