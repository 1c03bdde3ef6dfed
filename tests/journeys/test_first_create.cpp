/*
 * Follows a single prompt through two clicks on Create. The first click brings up the folder and
 * ratio questions and must leave the folder empty; the second, with a ratio chosen, must give
 * exactly one picture. That file is then checked on disk, in the token count, in the thumbnail bar
 * and in the main view.
 */
#include "journey_main.h"
#include "journey_outside.h"
#include "journey_session.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "dam/widget_thumbnail.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>

// A new user's first picture: the program asks where results go and for an aspect ratio, then
// saves the picture with its prompt in the metadata, lists it in the bar, shows it and the tokens.
class journey_first_create : public QObject
{
    Q_OBJECT

private slots:
    void first_create_in_a_fresh_profile()
    {
        journey::session program;
        QVERIFY2(program.begin(), qPrintable(program.error));
        MainWindow* window = program.window;
        QCOMPARE(journey::token_text(window), QStringLiteral("Tokens: 120/5000"));
        const QString folder = journey::pictures_folder() + QStringLiteral("/Fox project");
        QVERIFY(QDir().mkpath(folder));

        const QString prompt = QStringLiteral("A red fox in fresh snow");
        journey::write_prompt(window, prompt);
        QCOMPARE(journey::prompt_text(window), prompt);
        journey::dialog_answers answers;
        // Queued in the order in which the dialogs come up; the titles in `seen` confirm that
        // order below.
        answers.then_choose_file(folder).then_press(QStringLiteral("OK"));
        journey::click(journey::button_starting_with(window, QStringLiteral("Create")));
        QVERIFY(answers.wait_until_answered());
        QCOMPARE(answers.seen.value(0).title, QStringLiteral("Select Project Folder"));
        QCOMPARE(answers.seen.value(1).title, QStringLiteral("No aspect ratio selected"));
        // Answering the ratio message with OK does not start a picture, so Create has to be
        // clicked again.
        QVERIFY(journey::picture_files(folder).isEmpty());

        QVERIFY(journey::choose(journey::ratio_chooser(window), QStringLiteral("3:2")));
        journey::click(journey::button_starting_with(window, QStringLiteral("Create")));
        const QStringList files = journey::wait_for_pictures(folder, 1);
        QCOMPARE(files.size(), 1);
        const QString file = QDir(folder).filePath(files.first());
        // Polled, so the metadata may turn up after the file itself; the model is then read from
        // the same description.
        QTRY_COMPARE_WITH_TIMEOUT(journey::description_json(file).value("prompt").toString(), prompt, 30000);
        QCOMPARE(journey::description_json(file).value("model").toString(), QStringLiteral("Demo Image"));
        // 3:2 at a width of 1024: 1024 * 2 / 3 = 682.67, cut to 682.
        QCOMPARE(QImage(file).size(), QSize(1024, 682));

        // 120 at the start plus 8 for one picture; a charge for the first click would show here as
        // well.
        QTRY_COMPARE_WITH_TIMEOUT(journey::token_text(window), QStringLiteral("Tokens: 128/5000"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(journey::local_tiles(window).size(), 1, 30000);
        QCOMPARE(QFileInfo(journey::local_tiles(window).first()->path).fileName(), files.first());
        // The view shows the new picture.
        QTRY_VERIFY_WITH_TIMEOUT(journey::view_shows(journey::main_view(window), file), 30000);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(program.end());
    }
};

BL_JOURNEY_MAIN(journey_first_create)
#include "test_first_create.moc"
