#pragma once

#include <QLabel>

#include <functional>

// One clickable thumbnail of the prompt dialog's reference strip.
class RefPreviewThumbLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressedInside = false;
};
