#pragma once

#include "app/main_window.h"

#include <QColor>
#include <QImage>
#include <QKeySequence>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QDialog;
class guided_tour_widget;
class widget_reference;

namespace vel {
class native_button_combobox;
}

namespace bl::test {

// Builds the main window in the sandboxed test home: the settings are cleared and then given the
// values of `stored`; the guided tour stays off unless `stored` asks for it, and the relay and
// connector point at a closed local port, so no test reaches a real service.
std::unique_ptr<MainWindow> make_main_window(const QVariantMap& stored = {});
// A window of that size, shown, past its start-up fits; null when it never got there. `stored`
// adds settings, as for make_main_window.
std::unique_ptr<MainWindow> make_shown_window(QSize size, const QVariantMap& stored = {});
// The settings of a profile whose last session worked in the folder, added to `stored`.
QVariantMap folder_settings(const QString& folder, const QVariantMap& stored = {});
// A window shown on the folder as its project folder (none for an empty path), as a profile that
// last worked there starts; `stored` adds settings. Not waited for.
std::unique_ptr<MainWindow> make_window_on_folder(const QString& folder, const QVariantMap& stored = {});
// The widget's centre in window coordinates, where drops aim.
QPoint centre_in_window(QWidget& window, const QWidget* widget);

// The window as the screen shows it (the X server's picture on xcb, the widget's own elsewhere),
// saved as build/screenshots/<name>_<platform>.png; returns the picture, null when it was not saved.
QImage save_window_screenshot(QWidget& window, const QString& name);

// Answers the folder dialog with the folder, noting where the dialog opened when asked to.
std::function<void(QDialog*)> choose_folder(const QString& folder, QStringList* started_in = nullptr);

// Opens the picture of the project folder as the user does: a click on its tile in the local bar,
// once the bar shows it. Shows the window first when it is hidden. False when the tile never came
// or the view did not follow.
bool open_from_bar(MainWindow& window, const QString& path);
// Drops the file from outside onto the view area, as a file manager hands it over.
void drop_on_view(MainWindow& window, const QString& path);

// Drops the file from outside onto the reference slot; false when the slot never showed it.
bool drop_on_slot(widget_reference* slot, const QString& path);

// Types the text into the prompt box's active tab in place of what it held; a reference menu that
// "@" opened is closed with Escape, as the user does.
void type_prompt(MainWindow& window, const QString& text);
// One tab per prompt: the first in the active tab, each next one in a new tab from "+".
void type_prompts(MainWindow& window, const QStringList& prompts);
// Picks the action of that text in the context menu of the prompt box's tab.
void choose_in_tab_menu(MainWindow& window, int tab, const QString& text);
// Clicks the chooser's entry of that text, as a pick from its popup does; false when it has none.
bool pick(const vel::native_button_combobox* combo, const QString& text);

// Clicks the parent's button of that text; fails the test when it has none.
void click_button(QWidget* parent, const QString& text);

// The key as the user presses it, wherever the active window has its focus.
void press_key(MainWindow& window, const QKeySequence& key);

// The guided tour's step on screen; null while none shows.
guided_tour_widget* shown_tour_step(MainWindow& window);

// Picks "Show in View" in the reference slot's context menu, as the user does.
void show_reference_in_view(QWidget* slot);

// A PNG of one colour at the path; returns the path.
QString write_png(const QString& path, QSize size, QColor colour = Qt::red);

// Forgets the process-wide "do not save yet" flag that a window sets while it restores itself.
void clear_startup_save_flag();

} // namespace bl::test
