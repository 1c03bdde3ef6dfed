/*
 * Finds the parts of the main window that journeys work with and joins the mouse, keyboard and
 * dialog helpers into longer user actions. Parts are reached through MainWindow's own accessors or
 * by searching the widget tree, and a search without a match gives null or something empty.
 * Actions that open a modal dialog queue its answer first, click, and then wait until no answer is
 * left. The other long actions wait for a visible result, such as new picture files or tiles,
 * except open_dam_folder, which returns after its click.
 */
#include "journey_window.h"

#include "journey_browser.h"
#include "journey_outside.h"
#include "journey_ui.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"
#include "app/main_window.h"
#include "dam/nexo_file_bar.h"
#include "dam/nexo_sidebar.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/guided_tour_widget.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/widget_image_area.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace journey {

void close_tour(QWidget* window)
{
    // The tour starts a moment after the window shows.
    QTest::qWait(50);
    for (guided_tour_widget* tip : visible<guided_tour_widget>(window)) {
        if (QAbstractButton* close = button(tip, QStringLiteral("X")))
            click(close);
    }
    // A tip left open shows in what the caller checks next.
    (void)QTest::qWaitFor([window] { return visible<guided_tour_widget>(window).isEmpty(); }, 5000);
}

QWidget* prompt_editor(QWidget* window)
{
    auto* box = window->findChild<vel::PromptBox*>();
    return box ? box->editor() : nullptr;
}

void write_prompt(QWidget* window, const QString& text)
{
    QWidget* editor = prompt_editor(window);
    if (!editor)
        return;
    click(editor);
    // The old text is removed with keys, so the editor handles it as a user's input; without this
    // step the new text would be added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    type_text(editor, text);
}

QString prompt_text(QWidget* window)
{
    auto* editor = qobject_cast<QTextEdit*>(prompt_editor(window));
    return editor ? editor->toPlainText() : QString();
}

QAbstractButton* button_starting_with(QWidget* root, const QString& prefix)
{
    // The raw text is compared, so a mnemonic mark at the front would prevent a match. The prefix
    // leaves room for a caption that goes on after it.
    for (QAbstractButton* candidate : visible<QAbstractButton>(root))
        if (candidate->text().startsWith(prefix))
            return candidate;
    return nullptr;
}

vel::native_button_combobox* model_chooser(MainWindow* window)
{
    return window->model_combo;
}

vel::native_button_combobox* ratio_chooser(MainWindow* window)
{
    return window->aspect_combo;
}

vel::native_button_combobox* library_categories(MainWindow* window)
{
    return window->library().category_chooser_widget();
}

vel::native_button_combobox* library_prompts(MainWindow* window)
{
    return window->library().prompt_chooser_widget();
}

QWidget* local_row(MainWindow* window)
{
    return window->folder().thumbnail_scroll() ? window->folder().thumbnail_scroll()->widget() : nullptr;
}

QList<widget_thumbnail*> local_tiles(MainWindow* window)
{
    // A missing row gives an empty list, because visible accepts a null root.
    return tiles(local_row(window));
}

QWidget* main_view(MainWindow* window)
{
    return window->image_view().area();
}

nexo_file_bar* dam_bar(QWidget* window)
{
    return window->findChild<nexo_file_bar*>();
}

nexo_sidebar* dam_sidebar(QWidget* window)
{
    return window->findChild<nexo_sidebar*>();
}

QList<widget_thumbnail*> dam_tiles(QWidget* window)
{
    nexo_file_bar* bar = dam_bar(window);
    if (!bar)
        return {};
    QList<widget_thumbnail*> out;
    // Tiles of another kind are left out; the order from left to right stays.
    for (widget_thumbnail* tile : tiles(bar))
        if (tile->kind == widget_thumbnail::cloud)
            out.append(tile);
    return out;
}

QString token_text(QWidget* window)
{
    return label_starting_with(window, QStringLiteral("Tokens: "));
}

bool choose_project_folder(QWidget* window, dialog_answers& answers, const QString& folder)
{
    QAbstractButton* chooser = button(window, QStringLiteral("Select project folder"));
    if (!chooser)
        return false;
    // Queued before the click, because the dialog may ask for its answer while the click is still
    // being handled.
    answers.then_choose_file(folder);
    click(chooser);
    // The whole queue has to be used up, including answers that the caller queued earlier.
    return answers.wait_until_answered();
}

bool create_pictures(MainWindow* window, const QString& prompt, const QString& folder, int count,
                     QStringList* files)
{
    // The folder may already hold pictures: with 2 there and a count of 3, the wait below is for
    // 5.
    const int before = int(picture_files(folder).size());
    if (!choose(ratio_chooser(window), QStringLiteral("3:2")))
        return false;
    write_prompt(window, prompt);
    // click ignores null, so a missing button shows itself as too few pictures after the wait.
    click(button_starting_with(window, QStringLiteral("Create")));
    const QStringList after = wait_for_pictures(folder, before + count);
    if (files)
        *files = after;
    // Done when the metadata is written too: the controls unlock at the end.
    return after.size() >= before + count &&
           QTest::qWaitFor(
               [window] {
                   return button_starting_with(window, QStringLiteral("Create")) &&
                          button_starting_with(window, QStringLiteral("Create"))->isEnabled() &&
                          button_starting_with(window, QStringLiteral("Edit"))->isEnabled();
               },
               30000);
}

bool save_prompt_to_library(QWidget* window, dialog_answers& answers, const QString& category,
                            const QString& name)
{
    QAbstractButton* save = button(window, QStringLiteral("Add prompt to library"));
    if (!save)
        return false;
    // Both texts are captured by value, because the queue keeps the lambda until the dialog opens.
    answers.then([category, name](QDialog* dialog) {
        click(button(dialog, QStringLiteral("Create new category")));
        // Searched only after the click above, since hidden line edits are not found.
        QLineEdit* new_category =
            line_edit_with_placeholder(dialog, QStringLiteral("Enter new category name"));
        type_text(new_category, category);
        // The name field is the one without a placeholder.
        for (QLineEdit* edit : visible<QLineEdit>(dialog))
            if (edit != new_category && edit->placeholderText().isEmpty()) {
                // Selected so that the typed name replaces whatever the field already holds.
                edit->selectAll();
                type_text(edit, name);
            }
        press_in(dialog, QStringLiteral("OK"));
    });
    click(save);
    return answers.wait_until_answered();
}

bool connect_demo_dam(QWidget* window)
{
    browser pages;
    // value(0) gives null for an empty list, which also covers a missing sidebar.
    auto* picker = visible<vel::native_button_combobox>(dam_sidebar(window)).value(0);
    if (!picker)
        return false;
    click(picker);
    if (!QTest::qWaitFor([picker] { return button(picker->popup, QStringLiteral("Connect")); }, 5000))
        return false;
    click(button(picker->popup, QStringLiteral("Connect")));
    // A page must have been opened and at least one cloud tile must be on screen, so an account
    // that shows no pictures would run into the timeout.
    return QTest::qWaitFor([&] { return !pages.opened.isEmpty() && !dam_tiles(window).isEmpty(); }, 30000);
}

bool open_dam_folder(QWidget* window, const QString& name)
{
    auto* tree = visible<QTreeView>(dam_sidebar(window)).value(0);
    if (!tree)
        return false;
    // The search starts at the first top-level row and goes down through the rows the model
    // already has. It stops at one hit, so of two folders with the same name the first in tree
    // order is taken.
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    // scrollTo also expands collapsed parents. Without it visualRect could be empty or lie outside
    // the viewport, and its coordinates are the viewport's, which is why the click goes there.
    tree->scrollTo(found.first());
    click(tree->viewport(), {}, tree->visualRect(found.first()).center());
    return true;
}

QStringList names_of(const QList<widget_thumbnail*>& tiles)
{
    QStringList out;
    // A local tile with the path "/a/b.png" gives "b.png"; other tiles give their tool tip.
    for (widget_thumbnail* tile : tiles)
        out.append(tile->kind == widget_thumbnail::local ? QFileInfo(tile->path).fileName()
                                                         : tile->toolTip());
    return out;
}

widget_thumbnail* dam_tile(QWidget* window, const QString& name)
{
    // Compares the same tool tip that names_of returns for these tiles, so a name from there can
    // be used here. Of equal names the leftmost tile wins.
    for (widget_thumbnail* tile : dam_tiles(window))
        if (tile->toolTip() == name)
            return tile;
    return nullptr;
}

widget_thumbnail* local_tile(MainWindow* window, const QString& file_name)
{
    for (widget_thumbnail* tile : local_tiles(window))
        if (QFileInfo(tile->path).fileName() == file_name)
            return tile;
    return nullptr;
}

QString dam_crumb(QWidget* window)
{
    return label_starting_with(dam_bar(window), QStringLiteral("Nexo / "));
}

QString write_picture(const QString& path, QColor colour, QSize size)
{
    // This format has no alpha channel, so the picture is opaque whatever the colour's alpha. fill
    // is needed because a new QImage has undefined pixels.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    // The file format follows from the suffix of the path.
    picture.save(path);
    return path;
}

} // namespace journey
