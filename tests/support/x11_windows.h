#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace bl::test {

// A window on an X server as another client sees it.
struct x11_window
{
    QString title; // _NET_WM_NAME, else WM_NAME
    QRect geometry;
    bool viewable = false;
};

// The top-level windows of the display (the root window's children); empty when it cannot be reached.
QList<x11_window> x11_top_level_windows(const QString& display);

} // namespace bl::test
