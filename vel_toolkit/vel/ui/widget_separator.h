#pragma once

#include <QWidget>

namespace vel {

// A 2-pixel grey line between popup entries.
class widget_separator : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vel
