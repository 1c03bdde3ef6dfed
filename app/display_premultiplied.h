#pragma once

#include <QImage>
#include <QRect>

// Copies the region of an ARGB32 display image into the pixels of an
// ARGB32_Premultiplied one of the same size (its bits() and bytesPerLine(),
// taken once, so that bands on other threads do not detach it): the form the
// view's paint blends as it is, where an ARGB32 image is converted on every
// paint. The values are those of Qt's own conversion.
void premultiply_rows(const QImage& from, uchar* to, qsizetype to_pitch, const QRect& region);

// The whole of `from` into `to`, made the right size and format, in bands.
void premultiply_in_bands(const QImage& from, QImage& to);
