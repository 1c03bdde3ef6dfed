#pragma once

#include <QWidget>

// A larger clickable area around a small button: left presses and releases on it reach the
// button as if made at its centre.
class ButtonHitAreaWrapper : public QWidget
{
    Q_OBJECT

public:
    explicit ButtonHitAreaWrapper(QWidget* parent = nullptr);

    void setTarget(QWidget* button);
    QWidget* target() const { return targetButton; }

    static constexpr int bottomMargin = 12;
    static constexpr int leftMargin = 5;
    static constexpr int rightMargin = 5;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void forward(QMouseEvent* event);

    QWidget* targetButton = nullptr;
};
