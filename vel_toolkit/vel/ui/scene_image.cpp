/*
 * Draws images it does not own, so both must outlive the item or, for the main one, be replaced
 * through set_image.
 */
#include "vel/ui/scene_image.h"

#include <QImage>
#include <QPainter>

namespace vel {

scene_image::scene_image(QImage* image, QImage* underlay) : image_(image), underlay_(underlay) {}

scene_image::~scene_image() = default;

QRectF scene_image::boundingRect() const
{
    if (!image_)
        return QRectF(0, 0, 1, 1);
    return QRectF(0, 0, image_->width(), image_->height());
}

void scene_image::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!image_)
        return;
    const QRectF target(0, 0, image_->width(), image_->height());
    if (underlay_)
        painter->drawImage(target, *underlay_);
    // A scaled draw of a large transparent image costs milliseconds and changes nothing.
    if (blank_key_ == 0 || image_->cacheKey() != blank_key_)
        painter->drawImage(target, *image_);
}

void scene_image::mark_blank()
{
    // QImage changes its cacheKey when its pixels are modified, so the mark lapses by itself at
    // the next write. Zero means unmarked.
    blank_key_ = image_ ? image_->cacheKey() : 0;
}

void scene_image::set_image(QImage* image)
{
    // The scene must hear of this while boundingRect still returns the old extent.
    prepareGeometryChange();
    image_ = image;
    blank_key_ = 0;
}

} // namespace vel
