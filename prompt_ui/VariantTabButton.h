#pragma once

#include <QPushButton>

namespace vel {

// One lettered variant tab; a disabled variant's label is struck through.
class VariantTabButton : public QPushButton
{
    Q_OBJECT

public:
    explicit VariantTabButton(const QString& label, QWidget* parent = nullptr);

    void setStrikeMark(bool on);
    bool strikeMark() const { return strike; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool strike = false;
};

} // namespace vel
