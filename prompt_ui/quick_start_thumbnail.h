#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace quick_start_thumbnail {

// The picture of a Quick Start card: the image scaled to cover 800 x 450, cut
// from the centre, as a PNG (with transparency) or JPEG data URL. On failure
// the output is null and `error` (when given) says why.
// The size that covers 800 x 450 at the source's aspect ratio, and where the
// 800 x 450 cut starts in it.
struct CoverGeometry
{
    QSize size;
    QPoint offset;
};
CoverGeometry coverGeometry(const QSize& source);

bool encodeDataUrl(const QImage& source, QString* output, QString* error);

} // namespace quick_start_thumbnail
