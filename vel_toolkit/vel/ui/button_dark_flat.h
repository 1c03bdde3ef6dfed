#pragma once

#include "vel/ui/button_dark.h"

namespace vel {

// A button_dark with a flat, borderless text style (in effect after the next set_type).
class button_dark_flat : public button_dark
{
    Q_OBJECT

public:
    explicit button_dark_flat(const QString& text, QWidget* parent = nullptr);
    ~button_dark_flat() override;
};

} // namespace vel

vel::button_dark_flat* construct_untitled_button_dark_flat(QWidget* parent);
