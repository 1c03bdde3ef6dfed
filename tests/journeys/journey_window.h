#pragma once

#include <QList>
#include <QString>

class MainWindow;
class QAbstractButton;
class QWidget;
class nexo_file_bar;
class nexo_sidebar;
class widget_thumbnail;

namespace vel {
class native_button_combobox;
}

// Where things are in the main window, found as a user finds them. The few places that need to
// know the window's parts are here, so that the journeys read as a user's steps.
namespace journey {

// Clicks the guided tour's close button when a tip is shown.
void close_tour(QWidget* window);
// The prompt box's text field, and typing a whole prompt into it (replacing what it held).
QWidget* prompt_editor(QWidget* window);
void write_prompt(QWidget* window, const QString& text);
QString prompt_text(QWidget* window);
// The first visible button whose text starts with the prefix ("Create" for "Create (★8)").
QAbstractButton* button_starting_with(QWidget* root, const QString& prefix);
// The header's choosers.
vel::native_button_combobox* model_chooser(MainWindow* window);
vel::native_button_combobox* ratio_chooser(MainWindow* window);
// The local thumbnail bar's row of tiles and its tiles.
QWidget* local_row(MainWindow* window);
QList<widget_thumbnail*> local_tiles(MainWindow* window);
// The main view, as it is painted.
QWidget* main_view(MainWindow* window);
// The DAM side.
nexo_file_bar* dam_bar(QWidget* window);
nexo_sidebar* dam_sidebar(QWidget* window);
QList<widget_thumbnail*> dam_tiles(QWidget* window);
// The token count on screen ("Tokens: 128/5000").
QString token_text(QWidget* window);

} // namespace journey
