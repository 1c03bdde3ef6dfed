/*
 * Keeps an integer slider and reports its values as floats through on_value_changed. Setter and
 * mouse release report directly; changes QSlider makes itself are found by comparing with
 * last_value after a paint.
 */
#include "vel/ui/fader.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace vel {

fader::fader(double minimum, double maximum, double value, bool log_flag, const QString& knob_path)
    : QSlider(nullptr), handle_image(knob_path), default_value(value), last_value(int(value)), logarithmic(log_flag)
{
    setFocusPolicy(Qt::NoFocus);
    setOrientation(Qt::Horizontal);
    setRange(int(minimum), int(maximum));
    connect(this, &QSlider::sliderReleased, this, [this] { release_emitted = true; });
    setValue_float(float(value), true);
}

fader::~fader() = default;

void fader::setValue_float(float value, bool notify)
{
    // Compared as whole numbers: at 12, a request for 12.7 changes and reports nothing. From 10 it
    // stores 12 but reports 12.7.
    if (this->value() == int(value))
        return;
    const float clamped = value < float(minimum()) ? float(minimum()) : std::min(value, float(maximum()));
    setValue(int(clamped));
    if (notify && on_value_changed)
        on_value_changed(clamped);
    // Keeps the next paint from reporting this change, also when notify is false.
    last_value = this->value();
}

void fader::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
}

void fader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        setValue_float(float(default_value), true);
    if (on_value_changed)
        on_value_changed(float(value()));
    // QSlider emits sliderReleased only if the handle was held. The flag shows whether it did, so
    // each release gives one signal.
    release_emitted = false;
    QSlider::mouseReleaseEvent(event);
    if (!release_emitted)
        emit sliderReleased();
}

void fader::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void fader::keyPressEvent(QKeyEvent*) {}

void fader::keyReleaseEvent(QKeyEvent*) {}

void fader::report_after_paint()
{
    if (on_value_changed && value() != last_value) {
        // Deferred so that the callback does not run inside a paint event. With this as context, a
        // destroyed fader drops the call.
        QTimer::singleShot(0, this, [this] {
            if (on_value_changed)
                on_value_changed(float(value()));
        });
    }
    last_value = value();
}

} // namespace vel
