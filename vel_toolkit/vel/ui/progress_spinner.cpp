/*
 * Paints a ring whose look follows two values: whether it is running, and a progress that is
 * negative while the amount is unknown. The setters change this state, then adjust visibility,
 * timer and repaint as needed; the timer ticks only for a running ring of unknown progress.
 * Starting resets progress to unknown, so a known fraction has to be set after set_running(true).
 * The cross is independent of the ring and alone decides whether the widget takes mouse clicks.
 */
#include "vel/ui/progress_spinner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QColor shadow_soft(0, 0, 0, 50);
const QColor shadow(0, 0, 0, 70);
const QColor light(238, 238, 238);

QColor with_alpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QPen round_pen(const QColor& colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// An arc drawn first as a shadow one pixel lower, then in the light colour.
void draw_shadowed_arc(QPainter& painter, const QRectF& r, int start, int span, double width)
{
    painter.setPen(round_pen(shadow, width));
    painter.drawArc(r.translated(0, 1), start, span);
    painter.setPen(round_pen(with_alpha(light, 190), width));
    painter.drawArc(r, start, span);
}

} // namespace

progress_spinner::progress_spinner(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

progress_spinner::~progress_spinner() = default;

QRect progress_spinner::bounds_for(const QRect& circle)
{
    // The 4 pixels on each side leave room for half the stroke and the shadow, and paintEvent
    // takes them off again. A 40 by 40 circle gives a 48 by 48 widget.
    return circle.adjusted(-4, -4, 4, 4);
}

void progress_spinner::set_running(bool value)
{
    if (running == value)
        return;
    running = value;
    if (running) {
        progress = -1.0;
        show();
    } else {
        // A stopped spinner stays visible as long as it still has a cross to show.
        setVisible(cross_shown);
    }
    sync_timer();
    update();
}

void progress_spinner::set_progress(double value)
{
    // qFuzzyCompare is relative and does not work near zero; adding 2 maps -1 to 1 and 0 to 2,
    // well away from it.
    if (qFuzzyCompare(progress + 2.0, value + 2.0))
        return;
    progress = value;
    sync_timer();
    update();
}

void progress_spinner::set_cross(bool shown)
{
    if (cross_shown == shown)
        return;
    cross_shown = shown;
    // Without a cross, clicks pass through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !cross_shown);
    setCursor(cross_shown ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setVisible(running || cross_shown);
    update();
}

void progress_spinner::sync_timer()
{
    if (running && progress < 0) {
        if (!timer) {
            timer = new QTimer(this);
            timer->setInterval(16);
            connect(timer, &QTimer::timeout, this, &progress_spinner::advance);
        }
        if (!timer->isActive())
            timer->start();
    } else if (timer) {
        timer->stop();
    }
}

void progress_spinner::advance()
{
    if (progress >= 0)
        return;
    // At 16 ms a tick, 8 degrees make a full turn in 45 ticks, about 0.72 seconds.
    rotation += 8.0;
    if (rotation >= 360.0)
        rotation -= 360.0;
    update();
}

void progress_spinner::paintEvent(QPaintEvent*)
{
    const double w = width() - 8, h = height() - 8;
    if (w < 4 || h < 4)
        return;
    const QRectF r(4, 4, w, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const double g = std::max(w / 10.0, 2.5);
    if (running && progress >= 0) {
        painter.setPen(round_pen(shadow_soft, g));
        painter.drawArc(r.translated(0, 1), 0, 5760);
        painter.setPen(round_pen(with_alpha(light, 70), g));
        painter.drawArc(r, 0, 5760);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so a full circle is 5760
        // and a clockwise span is negative. Progress 0.25 gives -1440, a quarter turn from the top
        // (1440).
        int span = -int(std::lround(5760.0 * std::min(progress, 1.0)));
        // Zero progress still shows a one-degree dot.
        if (span == 0)
            span = -16;
        draw_shadowed_arc(painter, r, 1440, span, g);
    } else if (running) {
        draw_shadowed_arc(painter, r, int(std::lround((90.0 - rotation) * 16.0)), -4320, g);
    }
    if (cross_shown) {
        const double s = 0.32 * w;
        const QRectF box(4 + s, 4 + s, w - 2 * s, h - 2 * s);
        const double cross_width = std::max(0.75 * g, 1.6);
        auto draw_cross = [&](const QRectF& b, const QColor& colour) {
            painter.setPen(round_pen(colour, cross_width));
            painter.drawLine(b.topLeft(), b.bottomRight());
            painter.drawLine(b.topRight(), b.bottomLeft());
        };
        draw_cross(box.translated(0, 1), shadow);
        draw_cross(box, with_alpha(light, 210));
    }
}

void progress_spinner::mouseReleaseEvent(QMouseEvent* event)
{
    if (cross_shown && event->button() == Qt::LeftButton)
        emit cross_clicked();
}
