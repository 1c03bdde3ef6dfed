/*
 * Draws a small ring that either turns or fills, depending on whether the store's progress is
 * known. Store signals lead to follow_store or set_progress, which update `active` and `progress`;
 * sync_visibility then starts or stops the timer and shows or hides the widget. paintEvent only
 * reads that state. A progress of -1 means unknown, and it returns to that whenever activity ends.
 */
#include "nexo_busy_spinner.h"

#include "nexo_store.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

nexo_busy_spinner::nexo_busy_spinner(QWidget* parent) : QWidget(parent)
{
    setFixedSize(14, 14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, [this] {
        // Eight degrees a tick makes a full turn in 45 ticks, about 0.72 s at 16 ms.
        angle = std::fmod(angle + 8, 360.0);
        update();
    });
}

nexo_busy_spinner::~nexo_busy_spinner() = default;

void nexo_busy_spinner::bind_to(nexo_store* s)
{
    if (!s)
        return;
    store = s;
    connect(s, &nexo_store::tree_loading_changed, this, &nexo_busy_spinner::follow_store);
    connect(s, &nexo_store::loading_more_changed, this, &nexo_busy_spinner::follow_store);
    connect(s, &nexo_store::status_changed, this, &nexo_busy_spinner::follow_store);
    connect(s, &nexo_store::load_progress, this, &nexo_busy_spinner::set_progress);
    // Picks up a store that is already busy, since its earlier signals were missed.
    follow_store();
}

void nexo_busy_spinner::follow_store()
{
    if (!store)
        return;
    active = store->status().busy;
    if (!active)
        progress = -1;
    sync_visibility();
}

void nexo_busy_spinner::set_active(bool on)
{
    active = on;
    if (!on)
        progress = -1;
    sync_visibility();
}

void nexo_busy_spinner::set_progress(qint64 received, qint64 total)
{
    if (!active)
        return;
    // 50 of 200 bytes gives 0.25; a total below 1 or a negative count gives -1, which brings the
    // turning ring back.
    const double value = total >= 1 && received >= 0 ? std::clamp(double(received) / double(total), 0.0, 1.0) : -1.0;
    // qFuzzyCompare is unreliable near zero, so both sides are shifted from -1..1 to 1..3.
    if (qFuzzyCompare(value + 2, progress + 2))
        return;
    progress = value;
    sync_visibility();
}

void nexo_busy_spinner::sync_visibility()
{
    if (active && progress >= 0) {
        timer.stop();
        show();
        update();
    } else if (active) {
        if (!timer.isActive()) {
            angle = 0;
            timer.start();
        }
        show();
    } else {
        timer.stop();
        hide();
    }
}

void nexo_busy_spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    auto pen = [](const QColor& c) {
        QPen p(c, 1.6);
        p.setCapStyle(Qt::RoundCap);
        return p;
    };
    if (progress >= 0) {
        painter.setPen(pen(QColor(80, 80, 80, 160)));
        painter.drawEllipse(ring);
        // Qt's arcs run counter-clockwise in 1/16 degree; a negative span turns clockwise from 12 o'clock.
        const int span = std::max(16, int(std::lround(progress * 360 * 16)));
        painter.setPen(pen(QColor(238, 238, 238, 190)));
        painter.drawArc(ring, 90 * 16, -span);
    } else {
        painter.setPen(pen(QColor(148, 148, 148)));
        // Subtracting the angle makes the arc run clockwise: 0 starts at 12 o'clock, 90 at 3
        // o'clock.
        painter.drawArc(ring, int(std::lround((90 - angle) * 16)), -80 * 16);
    }
}
