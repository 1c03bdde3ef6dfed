#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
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

// The part of the source, in whole pixels, that shows when the source is
// scaled to `covered` and cut to `shown` at `offset`: cutting it first and
// scaling only it to `shown` needs memory for the shown pixels alone, where a
// thin picture would cover gigabytes. At least one pixel each way.
QRect shownPart(const QSize& source, const QSize& covered, const QPoint& offset, const QSize& shown);

bool encodeDataUrl(const QImage& source, QString* output, QString* error);

} // namespace quick_start_thumbnail
