/*
 * Answers four style hints itself and leaves the rest to the base style. The two tool-tip delays
 * come from public fields, so assigning to them changes later answers.
 */
#include "proxy_style.h"

namespace vel {

proxy_style::proxy_style(QStyle* base) : QProxyStyle(base)
{
    // Asks the base class explicitly, since this class's own styleHint would only return the
    // fields being filled.
    tooltip_wake_up_delay = QProxyStyle::styleHint(SH_ToolTip_WakeUpDelay);
    tooltip_fall_asleep_delay = QProxyStyle::styleHint(SH_ToolTip_FallAsleepDelay);
}

int proxy_style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* return_data) const
{
    switch (hint) {
    case SH_ComboBox_Popup:
        return 0;
    case SH_Slider_AbsoluteSetButtons:
        return Qt::LeftButton;
    case SH_ToolTip_WakeUpDelay:
        return tooltip_wake_up_delay;
    case SH_ToolTip_FallAsleepDelay:
        return tooltip_fall_asleep_delay;
    default:
        return QProxyStyle::styleHint(hint, option, widget, return_data);
    }
}

} // namespace vel
