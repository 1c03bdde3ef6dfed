#pragma once

struct FIBITMAP;
class QString;

namespace vel {

// The full-size decode of a colour JPEG straight into 32-bit pixels (B, G, R,
// 255) with rows top-down, in pixel memory of freeimage_pixel_memory: the
// pixels of FreeImage's accurate decode flipped and widened, with the
// metadata, colour profile and resolution FreeImage gives that decode, and
// without a second pass over the pixels. Null for what it leaves to
// FreeImage's own decode, which then reports as it does: files of other
// colour models or precisions, and any file libjpeg warns about or fails on.
FIBITMAP* decode_jpeg_wide(const QString& path);

} // namespace vel
