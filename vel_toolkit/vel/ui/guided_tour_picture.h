#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QPainterPath;

// The picture of one text step of the guided tour: a dark rounded bubble with the text and one or
// two thick arrows with a soft dark halo. Coordinates are canvas pixels; the canvas has device
// pixel ratio 2, so it shows at half size.
class guided_tour_picture
{
public:
    struct arrow
    {
        QPoint start;
        QPoint tip;
        bool operator==(const arrow&) const = default;
    };

    // A second arrow exists only when both its start and its tip differ from (0, 0). Mirrored
    // pictures take the arrows' x values from the text box's right edge and swap them.
    guided_tour_picture(const QString& text, bool right_aligned, bool mirrored, QPoint text_offset,
                        arrow first, arrow second);

    const QFont& font() const { return font_; }
    int alignment() const { return alignment_; }
    QRect text_box() const { return text_box_; }
    const QList<arrow>& arrows() const { return arrows_; }
    QSize canvas_size() const { return canvas_size_; }
    // The first arrow's tip in fractions of the canvas size.
    QPointF first_tip_fraction() const;

    QImage render() const;

private:
    QPainterPath heads() const;
    QList<QLine> shafts() const;
    void draw_halo(QImage& canvas) const;
    void draw_bubble_text_and_arrows(QImage& canvas) const;

    QString text_;
    QFont font_;
    int alignment_ = 0;
    QRect text_box_;
    QList<arrow> arrows_;
    QSize canvas_size_;
};
