#include "journey_main.h"
#include "journey_outside.h"
#include "journey_session.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "prompt_ui/QuickStartTileWidget.h"

#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLineEdit>

namespace {

QDir library_folder()
{
    return QDir(journey::profile_folder() + QStringLiteral("/data/Nexo/Nexo Brightloom/library"));
}

} // namespace

// A user gets an earlier prompt back from the history, keeps a prompt in the library under a new
// category, takes it from there again, renames the category, and starts from a Quick Start card.
class journey_library_history_quick_start : public QObject
{
    Q_OBJECT

private slots:
    void history_library_and_quick_start()
    {
        journey::session program;
        QVERIFY2(program.begin(), qPrintable(program.error));
        MainWindow* window = program.window;
        journey::dialog_answers answers;
        const QString project = journey::pictures_folder() + QStringLiteral("/Owls");
        QVERIFY(QDir().mkpath(project));
        QVERIFY(journey::choose_project_folder(window, answers, project));

        // History: the prompt of a Create comes back from the history popup.
        const QString owl = QStringLiteral("An owl on a mossy branch at night");
        QVERIFY(journey::create_pictures(window, owl, project, 1));
        journey::write_prompt(window, QStringLiteral("A lighthouse"));
        journey::click(journey::button(window, QStringLiteral("Prompt history")));
        QAbstractButton* entry = nullptr;
        QTRY_VERIFY(entry = journey::button(nullptr, owl));
        journey::click(entry);
        QTRY_COMPARE(journey::prompt_text(window), owl);

        // Library: saved under a new category, as a file in the library folder.
        QVERIFY(journey::save_prompt_to_library(window, answers, QStringLiteral("Birds"),
                                                QStringLiteral("Night owl")));
        QTRY_VERIFY(library_folder().exists(QStringLiteral("Birds/Night owl.json")));
        // Chosen again from the library's choosers.
        journey::write_prompt(window, QStringLiteral("Something else"));
        QVERIFY(journey::choose(journey::library_categories(window), QStringLiteral("Birds")));
        QVERIFY(journey::choose(journey::library_prompts(window), QStringLiteral("Night owl")));
        QTRY_COMPARE(journey::prompt_text(window), owl);
        // The category renamed from its row: the folder follows, the prompt stays in it.
        vel::native_button_combobox* categories = journey::library_categories(window);
        journey::click(categories);
        QAbstractButton* rename = nullptr;
        QTRY_VERIFY(rename = journey::button(categories->popup, QStringLiteral("Edit Category")));
        answers.then_type(QStringLiteral("Night birds"), QStringLiteral("OK"));
        journey::click(rename);
        QVERIFY(answers.wait_until_answered());
        QTRY_VERIFY(library_folder().exists(QStringLiteral("Night birds/Night owl.json")));
        QVERIFY(!library_folder().exists(QStringLiteral("Birds")));
        QTRY_COMPARE(journey::library_categories(window)->caption, QStringLiteral("Night birds"));

        // Quick Start: a card's prompt goes into the prompt box.
        journey::click(journey::button(window, QStringLiteral("Open quick start prompts")));
        QuickStartTileWidget* card = nullptr;
        QTRY_VERIFY(card = [&]() -> QuickStartTileWidget* {
            for (QuickStartTileWidget* tile : journey::visible<QuickStartTileWidget>(window))
                if (tile->title() == QLatin1String("Harbour at dawn"))
                    return tile;
            return nullptr;
        }());
        journey::click(card);
        QTRY_COMPARE(journey::prompt_text(window),
                     QStringLiteral("A quiet harbour at dawn, fishing boats on still "
                                    "water, soft mist, first warm light over the hills"));
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(program.end());
    }
};

BL_JOURNEY_MAIN(journey_library_history_quick_start)
#include "test_library_history_quick_start.moc"
