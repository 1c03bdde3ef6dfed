#pragma once

#include "vel/ui/proxy_style.h"

// The program's application style: frameless translucent menus and a clear button in the icon colour.
class quillon_style : public vel::proxy_style
{
    Q_OBJECT
public:
    explicit quillon_style(QStyle* base = nullptr);
    ~quillon_style() override;

    void polish(QWidget* widget) override;
    using vel::proxy_style::polish;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
