#pragma once

#include <QString>

#include <functional>

namespace vel {

class image_header_bytes;

// The image library asserts or writes past its buffers on some TIFF layouts
// (float CMYK, planar samples of fewer than 8 bits, palettes with extra
// samples, ...), and it decodes the first sub-directory as a thumbnail even
// when only the header is asked for. This reads the first directory and that
// chain of sub-directories and says why the bytes must not reach the library:
// any layout outside the ones it decodes soundly, a directory it cannot read,
// or one that names a tag twice. Each sub-directory's size goes through
// `size_refusal` (width, height, bits a pixel). Empty when the TIFF may be decoded.
using tiff_size_check = std::function<QString(qint64 width, qint64 height, unsigned bits_per_pixel)>;
QString tiff_layout_refusal(const image_header_bytes& bytes, const tiff_size_check& size_refusal = {});

} // namespace vel
