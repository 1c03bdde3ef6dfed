#pragma once

#include <QPushButton>

// A button of a guided tour step: a translucent white rounded box with black text.
class guided_tour_button : public QPushButton
{
    Q_OBJECT

public:
    explicit guided_tour_button(const QString& text, QWidget* parent = nullptr);
    ~guided_tour_button() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
