#pragma once

#include <QImage>
#include <QSlider>
#include <QString>

#include <functional>

namespace vel {

// A horizontal slider for one adjustment: integer range, a default that a right click restores, a float
// setter, and one callback through which every change of value is reported.
class fader : public QSlider
{
    Q_OBJECT

public:
    fader(double minimum, double maximum, double value, bool logarithmic, const QString& knob_path);
    ~fader() override;

    void setValue_float(float value, bool notify);

    QImage handle_image;
    double default_value = 0.0;
    int last_value = 0;
    bool logarithmic = false;
    std::function<void(float)> on_value_changed;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // Called at the end of each paint: reports a value that the slider changed by itself, from the event loop.
    void report_after_paint();

private:
    bool release_emitted = false;
};

} // namespace vel
