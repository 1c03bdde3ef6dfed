#pragma once

#include <QColor>
#include <QWidget>

// The 10 px state dot of a DAM picker row: green connected, orange login needed, a grey ring otherwise.
class nexo_status_dot : public QWidget
{
    Q_OBJECT

public:
    nexo_status_dot(bool filled, const QColor& color, QWidget* parent = nullptr);
    ~nexo_status_dot() override;

    bool is_filled() const { return filled; }
    QColor color() const { return dot_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool filled = false;
    QColor dot_color;
};
