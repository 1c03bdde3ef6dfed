#pragma once

#include <QLabel>

#include <functional>

class QPainter;

namespace vel {

// A transparent label; with custom_paint set, the callback alone paints it.
class label : public QLabel
{
public:
    explicit label(const QString& text = QString(), QWidget* parent = nullptr);
    ~label() override;

    std::function<void(QPainter&)> custom_paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vel
