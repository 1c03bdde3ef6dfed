#pragma once

#include <QWidget>

// A one-pixel line across the top of the widget in its foreground colour.
class widget_divider : public QWidget
{
    Q_OBJECT
public:
    explicit widget_divider(QWidget* parent = nullptr);
    ~widget_divider() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
