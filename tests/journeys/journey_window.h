#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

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
// The prompt library's choosers of the right sidebar.
vel::native_button_combobox* library_categories(MainWindow* window);
vel::native_button_combobox* library_prompts(MainWindow* window);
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

class dialog_answers;

// Steps that several journeys take, each as a user takes it.
// The folder question of "Select project folder", answered with the folder.
bool choose_project_folder(QWidget* window, dialog_answers& answers, const QString& folder);
// A ratio chosen in the header, the prompt written and Create clicked; the new picture files
// (false when `count` more did not arrive in the folder).
bool create_pictures(MainWindow* window, const QString& prompt, const QString& folder, int count,
                     QStringList* files = nullptr);
// "Add prompt to library" with a new category and a name.
bool save_prompt_to_library(QWidget* window, dialog_answers& answers, const QString& category,
                            const QString& name);
// Connects the demo DAM from the sidebar's picker; true once its root folder is listed.
bool connect_demo_dam(QWidget* window);
// Clicks the folder of that name in the sidebar's folder tree (false when it is not there yet).
bool open_dam_folder(QWidget* window, const QString& name);
// The tool tips of the tiles, which name their file or asset.
QStringList names_of(const QList<widget_thumbnail*>& tiles);
widget_thumbnail* dam_tile(QWidget* window, const QString& name);
widget_thumbnail* local_tile(MainWindow* window, const QString& file_name);
// The asset bar's crumb ("Nexo / Demo DAM > Root (6 results)").
QString dam_crumb(QWidget* window);
// A picture of one colour in the user's folder; returns its path.
QString write_picture(const QString& path, QColor colour, QSize size = {320, 200});

} // namespace journey
