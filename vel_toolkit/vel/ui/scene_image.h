#pragma once

#include <QGraphicsItem>
#include <QtGlobal>

class QImage;

namespace vel {

// Draws the shown image at one scene unit per pixel, its top-left corner at the scene origin,
// over a stretched underlay.
class scene_image : public QGraphicsItem
{
public:
    scene_image(QImage* image, QImage* underlay);
    ~scene_image() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QImage* image() const { return image_; }
    // The caller keeps ownership; the item's extent follows the new image.
    void set_image(QImage* image);
    // The image is fully transparent until it is next written to: painting leaves it out.
    void mark_blank();

private:
    QImage* image_ = nullptr;
    QImage* underlay_ = nullptr;
    qint64 blank_key_ = 0;
};

} // namespace vel
