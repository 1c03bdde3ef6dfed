#include "journey_window.h"

#include "journey_ui.h"

#include "PromptBox.h"
#include "TaggableTextEdit.h"
#include "main_window.h"
#include "nexo_file_bar.h"
#include "nexo_sidebar.h"
#include "widget_thumbnail.h"

#include "vel/ui/guided_tour_widget.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/widget_image_area.h"

#include <QAbstractButton>
#include <QTest>

namespace journey {

void close_tour(QWidget* window)
{
    // The tour starts a moment after the window shows.
    QTest::qWait(50);
    for (guided_tour_widget* tip : visible<guided_tour_widget>(window)) {
        if (QAbstractButton* close = button(tip, QStringLiteral("X")))
            click(close);
    }
    QTest::qWaitFor([window] { return visible<guided_tour_widget>(window).isEmpty(); }, 5000);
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

QWidget* local_row(MainWindow* window)
{
    return window->local_thumbnail_scroll ? window->local_thumbnail_scroll->widget() : nullptr;
}

QList<widget_thumbnail*> local_tiles(MainWindow* window)
{
    return tiles(local_row(window));
}

QWidget* main_view(MainWindow* window)
{
    return window->image_area;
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
    for (widget_thumbnail* tile : tiles(bar))
        if (tile->kind == widget_thumbnail::cloud)
            out.append(tile);
    return out;
}

QString token_text(QWidget* window)
{
    return label_starting_with(window, QStringLiteral("Tokens: "));
}

} // namespace journey
