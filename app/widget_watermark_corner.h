#pragma once

#include <QPushButton>

// A square button that shows the frame of an image with its four corners and
// marks the corner the "AI" label goes to. Clicks are handled by its owner.
class widget_watermark_corner : public QPushButton
{
    Q_OBJECT

public:
    explicit widget_watermark_corner(QWidget* parent = nullptr);

    // 0 top right, 1 bottom right, 2 bottom left, 3 top left.
    int corner = 1;

    // The quadrant under pos (top-left and bottom-right, inclusive) in a widget of size.
    static QRect hover_quadrant(QPoint pos, QSize size);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint pointer;
};
