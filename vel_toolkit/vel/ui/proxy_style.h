#pragma once

#include <QProxyStyle>

namespace vel {

// Application-wide style hints: plain combo box lists, click-to-jump sliders
// and adjustable tool-tip delays.
class proxy_style : public QProxyStyle
{
    Q_OBJECT
public:
    explicit proxy_style(QStyle* base = nullptr);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* return_data = nullptr) const override;

    int tooltip_wake_up_delay = 0;
    int tooltip_fall_asleep_delay = 0;
};

} // namespace vel
