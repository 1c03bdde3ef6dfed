/*
 * Runs one long journey in a single program session: a system prompt, the prompt assistant, then
 * the visual inspiration window, with one project folder throughout. The answer to a dialog is
 * queued in `answers` before the click that opens it, and wait_until_answered() holds the test
 * until it has been given. Later steps build on earlier ones: the picture count taken near the end
 * includes the picture made by Create. Outcomes are read from the recorded relay requests, the
 * prompt box and the folder.
 */
#include "journey_main.h"
#include "journey_outside.h"
#include "journey_session.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "assistant/SystemPromptWidget.h"
#include "assistant/SystemTextEdit.h"
#include "assistant/VisualizerWidget.h"

#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Finds the window by its title among the visible top-level windows. It gives null until the
// window is on screen, so the caller polls it.
QWidget* visualizer_window()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == QLatin1String("Visual Inspiration"))
            return top;
    return nullptr;
}

} // namespace

// A user appends an image system prompt to every request, lets the prompt assistant write and
// rework a prompt, and takes a prompt and a picture from the visual inspiration.
class journey_assistant_visualizer : public QObject
{
    Q_OBJECT

private slots:
    void system_prompt_assistant_and_visualizer()
    {
        journey::session program;
        QVERIFY2(program.begin(), qPrintable(program.error));
        MainWindow* window = program.window;
        journey::dialog_answers answers;
        const QString project = journey::pictures_folder() + QStringLiteral("/Ideas");
        QVERIFY(QDir().mkpath(project));
        QVERIFY(journey::choose_project_folder(window, answers, project));

        // The image system prompt: written in its dialog, it goes with the next Create.
        answers.then([](QDialog* dialog) {
            auto* widget = journey::visible<SystemPromptWidget>(dialog).value(0);
            QVERIFY(widget);
            // The round "+" beside the chooser opens the editor for a new system prompt.
            QAbstractButton* add = nullptr;
            // The button is picked by its C++ type, not by a text. The loop has no break, so the
            // last match would win if there were several.
            for (QAbstractButton* b : journey::visible<QAbstractButton>(widget))
                if (dynamic_cast<SystemPromptWidget::SystemPromptToggleButton*>(b))
                    add = b;
            QVERIFY(add);
            journey::click(add);
            // The name field belongs to the editor that the click opens, so typing waits until it
            // can be found.
            QTRY_VERIFY(journey::line_edit_with_placeholder(widget, QStringLiteral("System Prompt Name")));
            journey::type_text(
                journey::line_edit_with_placeholder(widget, QStringLiteral("System Prompt Name")),
                QStringLiteral("Watercolour"));
            journey::type_text(journey::visible<SystemTextEdit>(widget).value(0),
                               QStringLiteral("Paint it in soft watercolours."));
            journey::click(journey::button(widget, QStringLiteral("Save system prompt")));
            journey::press_in(dialog, QStringLiteral("OK"));
        });
        // The answer above runs only once this click brings up the dialog. A failed QVERIFY in it
        // leaves the lambda, not the test function.
        journey::click(journey::button(window, QStringLiteral("Prompt settings")));
        QVERIFY(answers.wait_until_answered());
        QVERIFY(journey::create_pictures(window, QStringLiteral("A quiet pond"), project, 1));
        // Reads the list afresh on each call, so the QTRY below sees requests that arrive late.
        // With an empty list the index is -1, for which value() gives a default entry instead of
        // failing.
        const auto last_drawing = [] {
            return journey::relay_drawings().value(journey::relay_drawings().size() - 1);
        };
        QTRY_VERIFY(last_drawing().contains(QStringLiteral("Paint it in soft watercolours.")));
        // Checked on the same request as the system prompt: both texts must go out together,
        // neither replacing the other.
        QVERIFY(last_drawing().contains(QStringLiteral("A quiet pond")));

        // The prompt assistant: a new prompt from an instruction, reworked, applied to the box.
        QString written;
        answers.then([&](QDialog* dialog) {
            auto* command = journey::visible<SystemTextEdit>(dialog).value(0);
            journey::type_text(command, QStringLiteral("a fox at dawn"));
            journey::click(journey::button_starting_with(dialog, QStringLiteral("New Prompt")));
            // The first text edit takes the instruction, the last one is read as the result.
            auto* result = journey::visible<SystemTextEdit>(dialog).last();
            QTRY_VERIFY_WITH_TIMEOUT(
                result->toPlainText().startsWith(QStringLiteral("A vivid, detailed picture")), 30000);
            const QString first = result->toPlainText();
            journey::click(journey::button_starting_with(dialog, QStringLiteral("Edit Prompt")));
            // Being different from the first result is not enough: a field that was merely cleared
            // would pass too, so it must also hold text.
            QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText() != first && !result->toPlainText().isEmpty(),
                                     30000);
            // Kept before the click that closes the dialog. It stays empty when an earlier check
            // leaves the lambda, which the test notices afterwards.
            written = result->toPlainText();
            journey::click(journey::button(dialog, QStringLiteral("Apply & Close")));
        });
        // With the prompt box's text and a result, Edit asks which of the two to rework.
        answers.then_menu(QStringLiteral("Edit result"));
        journey::click(journey::button(window, QStringLiteral("AI Prompt Assistant")));
        // The answer itself may wait twice for up to 30 s, so this allows 30000 + 30000 = 60000
        // ms.
        QVERIFY(answers.wait_until_answered(60000));
        QVERIFY(!written.isEmpty());
        QCOMPARE(journey::prompt_text(window), written);

        // Visual inspiration: a category's idea, its prompt into the box, its picture into the folder.
        journey::click(journey::button(window, QStringLiteral("Visual Inspiration")));
        QWidget* inspiration = nullptr;
        // The assignment is intended: the macro repeats it until the pointer is not null, and the
        // pointer then stays set for the steps below.
        QTRY_VERIFY(inspiration = visualizer_window());
        auto* visualizer = journey::visible<VisualizerWidget>(inspiration).value(0);
        QVERIFY(visualizer);
        QListWidget* categories = visualizer->categoryList();
        QTRY_VERIFY_WITH_TIMEOUT(categories->count() >= 2, 30000);
        QListWidgetItem* animals =
            categories->findItems(QStringLiteral("Animals"), Qt::MatchExactly).value(0);
        QVERIFY(animals);
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        journey::click(categories->viewport(), {}, categories->visualItemRect(animals).center());
        QTRY_COMPARE_WITH_TIMEOUT(visualizer->currentId(), QStringLiteral("idea-fox"), 30000);
        // A disabled button ignores clicks, so the test waits until it can be used.
        QTRY_VERIFY_WITH_TIMEOUT(visualizer->getPromptButton()->isEnabled(), 30000);
        journey::click(visualizer->getPromptButton());
        QTRY_COMPARE_WITH_TIMEOUT(journey::prompt_text(window),
                                  QStringLiteral("A red fox in fresh snow at sunrise"), 30000);
        // Counted before the click, because the folder already holds the picture from Create: with
        // 1 file there, the wait is for 2.
        const int before = int(journey::picture_files(project).size());
        journey::click(visualizer->getImageButton());
        const QStringList files = journey::wait_for_pictures(project, before + 1);
        QCOMPARE(int(files.size()), before + 1);
        // The new picture is listed and shown, as any new file of the project folder.
        QString saved;
        // Keeps the name with the latest modification time: of files from 10:00 and 10:05 the
        // second is kept, and on equal times the one listed later. In the first round `saved` is
        // empty, so isEmpty() accepts the first name whatever the times say.
        for (const QString& name : files)
            if (QFileInfo(QDir(project).filePath(name)).lastModified() >=
                    QFileInfo(QDir(project).filePath(saved)).lastModified() ||
                saved.isEmpty())
                saved = name;
        QTRY_VERIFY_WITH_TIMEOUT(journey::local_tile(window, saved), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            journey::view_shows(journey::main_view(window), QDir(project).filePath(saved)), 30000);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        inspiration->close();
        QVERIFY(program.end());
    }
};

BL_JOURNEY_MAIN(journey_assistant_visualizer)
#include "test_assistant_visualizer.moc"
