#pragma once

#include <QString>

namespace vel {

class image_freeimage;

// FreeImage format for saving: the format text when FreeImage knows it
// ("jpg" in any case means JPEG), else the file name's suffix; -1 if neither.
int freeimage_save_format(const QString& path, const QString& format);

// Encoder flags for the format from one quality number (-1: the format's
// fixed choice; JPEG 0..100; PNG ten times the zlib level).
int freeimage_save_flags(int format, int quality);

// Writes the image's pixels to file in format, replacing what file holds.
// Depths the format cannot take, and 32-bit JPEGs, go through a 24-bit copy
// that carries the profile; the image itself is left as it was.
bool freeimage_write(const image_freeimage& image, const QString& file, int format, int quality);

} // namespace vel
