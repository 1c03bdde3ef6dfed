/*
 * Gives a widget a glow whose blur shrinks from 20 to 0 and which is then removed. A new call on
 * the same widget ends the running fade and starts afresh.
 */
#include "main_window.h"

#include "vel/ui/palette.h"

#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>

void MainWindow::applyGlowEffect(QWidget* widget, int duration_ms)
{
    if (!widget)
        return;
    // A fade stopped part-way does not emit finished, so its cleanup cannot remove the new glow.
    // The search also finds property animations of child widgets.
    for (QPropertyAnimation* running : widget->findChildren<QPropertyAnimation*>())
        running->stop();
    auto* glow = new QGraphicsDropShadowEffect(widget);
    glow->setBlurRadius(20);
    glow->setColor(QColor(ui_color::border));
    glow->setOffset(0, 0);
    // The widget takes ownership of the effect and deletes the one it had before.
    widget->setGraphicsEffect(glow);
    auto* fade = new QPropertyAnimation(glow, "blurRadius", widget);
    fade->setDuration(duration_ms);
    fade->setStartValue(20);
    fade->setEndValue(0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guard(widget);
    connect(fade, &QPropertyAnimation::finished, widget, [guard] {
        if (guard)
            guard->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
