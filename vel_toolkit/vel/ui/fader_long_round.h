#pragma once

#include "vel/ui/fader.h"

#include <QColor>

namespace vel {

// The adjustment panel's fader: a caption with the shown value over a rounded track, a default mark and a
// round knob.
class fader_long_round : public fader
{
    Q_OBJECT

public:
    fader_long_round(bool logarithmic, const QString& label, int decimals, bool fixed_width, double minimum,
                     double maximum, double value, float display_low, float display_mid, float display_high);
    ~fader_long_round() override;

    // The number the caption shows for the current value.
    QString shown_value_text() const;

    QString label;
    float display_low = 0.0f;
    float display_mid = 0.0f;
    float display_high = 0.0f;
    int decimals = 2;
    QColor track_color{56, 56, 56};
    QColor marker_color{80, 80, 80};
    QColor label_color{228, 228, 228};
    QColor value_color{228, 228, 228};
    bool bold = true;
    int point_size = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paint_caption(QPainter& painter);
};

} // namespace vel
