#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace bl::test {

// A window on an X server as another client sees it.
struct x11_window
{
    quint32 id = 0;
    QString title; // _NET_WM_NAME, else WM_NAME
    QRect geometry;
    bool viewable = false;
};

// The top-level windows of the display (the root window's children); empty when it cannot be reached.
QList<x11_window> x11_top_level_windows(const QString& display);

// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW); false when
// the display cannot be reached.
bool x11_close_window(const QString& display, quint32 window);

} // namespace bl::test
