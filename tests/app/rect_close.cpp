/*
 * Compares rectangles field by field with a strict bound: a difference of exactly eps already
 * counts as unequal.
 */
#include "rect_close.h"

#include <QtMath>

bool rect_close(const QRectF& a, const QRectF& b, double eps)
{
    return qAbs(a.x() - b.x()) < eps && qAbs(a.y() - b.y()) < eps && qAbs(a.width() - b.width()) < eps &&
           qAbs(a.height() - b.height()) < eps;
}

QString rect_text(const QRectF& r)
{
    return QString("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
