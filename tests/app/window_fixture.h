#pragma once

#include "main_window.h"

#include <QImage>
#include <QVariantMap>

#include <memory>

namespace bl::test {

// Builds the main window in the sandboxed test home: the settings are cleared and then given the
// values of `stored`; the guided tour stays off unless `stored` asks for it, and the relay and
// connector point at a closed local port, so no test reaches a real service.
std::unique_ptr<MainWindow> make_main_window(const QVariantMap& stored = {});
// A window of that size, shown, past its start-up fits; null when it never got there.
std::unique_ptr<MainWindow> make_shown_window(QSize size);
// A window shown on the folder as its project folder (none for an empty path), not waited for.
std::unique_ptr<MainWindow> make_window_on_folder(const QString& folder);
// The widget's centre in window coordinates, where drops aim.
QPoint centre_in_window(QWidget& window, const QWidget* widget);

// The window as the screen shows it (the X server's picture on xcb, the widget's own elsewhere),
// saved as build/screenshots/<name>_<platform>.png; returns the picture, null when it was not saved.
QImage save_window_screenshot(QWidget& window, const QString& name);

// Forgets the process-wide "do not save yet" flag that a window sets while it restores itself.
void clear_startup_save_flag();

} // namespace bl::test
