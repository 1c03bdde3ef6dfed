#include "journey_outside.h"
#include "journey_process.h"
#include "journey_program.h"
#include "journey_services.h"
#include "journey_ui.h"
#include "journey_window.h"

#include "app/application.h"
#include "app/main_window.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTest>

namespace {

const QString prompt = QStringLiteral("A humpback whale under storm clouds");
const QString category = QStringLiteral("Sea life");
const QString prompt_name = QStringLiteral("Whale");

QString project_folder()
{
    return journey::pictures_folder() + QStringLiteral("/Sea project");
}

// One run of the program in a process of its own, on this journey's profile and bus. The run is
// named in the environment: an argument would reach the program as a file to open.
int run_session(const QString& part, QString* output)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(journey::child_variable), part);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    child.waitForFinished(240000);
    *output = QString::fromUtf8(child.readAll());
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QString failures_of(const QString& output)
{
    QStringList lines;
    for (const QString& line : output.split('\n'))
        if (line.startsWith(QLatin1String("FAIL!")) || line.startsWith(QLatin1String("   Loc:")) ||
            line.startsWith(QLatin1String("   Actual")) || line.startsWith(QLatin1String("   Expected")))
            lines.append(line);
    return lines.isEmpty() ? output.right(3000) : lines.join('\n');
}

} // namespace

// The two runs of the program; each is started by the journey as a process of its own.
class restart_sessions : public QObject
{
    Q_OBJECT

private slots:
    // A user sets things up and quits.
    void first()
    {
        MainWindow* window = journey::start_program();
        QVERIFY(window);
        journey::close_tour(window);
        journey::dialog_answers answers;
        QVERIFY(QDir().mkpath(project_folder()));
        QVERIFY(journey::choose_project_folder(window, answers, project_folder()));
        QVERIFY(journey::create_pictures(window, prompt, project_folder(), 1));
        QVERIFY(journey::save_prompt_to_library(window, answers, category, prompt_name));
        answers.then([](QDialog* dialog) {
            QVERIFY(journey::choose(journey::combo_offering(dialog, QStringLiteral("Rating (highest left)")),
                                    QStringLiteral("Rating (highest left)")));
            journey::press_in(dialog, QStringLiteral("OK"));
        });
        journey::click(journey::button(window, QStringLiteral("Show settings dialog")));
        QVERIFY(answers.wait_until_answered());
        QVERIFY(journey::connect_demo_dam(window));
        QTRY_COMPARE_WITH_TIMEOUT(journey::token_text(window), QStringLiteral("Tokens: 128/5000"), 30000);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(journey::end_program());
    }

    // The next start finds everything as it was left.
    void second()
    {
        MainWindow* window = journey::start_program();
        QVERIFY(window);
        const QStringList files = journey::picture_files(project_folder());
        QCOMPARE(files.size(), 1);
        // The project folder and its picture.
        QTRY_COMPARE_WITH_TIMEOUT(journey::names_of(journey::local_tiles(window)), files, 30000);
        QCOMPARE(journey::token_text(window), QStringLiteral("Tokens: 128/5000"));
        // The DAM is still connected: its root folder is listed without a new login.
        QTRY_COMPARE_WITH_TIMEOUT(journey::dam_tiles(window).size(), 6, 30000);
        QCOMPARE(journey::dam_crumb(window), QStringLiteral("Nexo / Demo DAM > Root (6 results)"));
        journey::dialog_answers answers;
        // The history holds the prompt: it comes back into the prompt box from there.
        journey::write_prompt(window, QStringLiteral("Something else"));
        journey::click(journey::button(window, QStringLiteral("Prompt history")));
        QAbstractButton* entry = nullptr;
        QTRY_VERIFY(entry = journey::button(nullptr, prompt));
        journey::click(entry);
        QTRY_COMPARE(journey::prompt_text(window), prompt);
        // The library holds the category and the prompt.
        journey::write_prompt(window, QStringLiteral("Something else"));
        QVERIFY(journey::choose(journey::library_categories(window), category));
        QVERIFY(journey::choose(journey::library_prompts(window), prompt_name));
        QTRY_COMPARE(journey::prompt_text(window), prompt);
        // The settings dialog shows the stored choice.
        QString sorting;
        answers.then([&sorting](QDialog* dialog) {
            sorting = journey::combo_offering(dialog, QStringLiteral("Rating (highest left)"))->currentText();
        });
        journey::click(journey::button(window, QStringLiteral("Show settings dialog")));
        QVERIFY(answers.wait_until_answered());
        QCOMPARE(sorting, QStringLiteral("Rating (highest left)"));
        // The last picture is in the view again.
        QTRY_VERIFY_WITH_TIMEOUT(
            journey::view_shows(journey::main_view(window), QDir(project_folder()).filePath(files.first())),
            10000);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join('\n')));
        QVERIFY(journey::end_program());
    }
};

// Quitting and starting again, services included, keeps the project folder, the last picture, the
// history, the library, the settings and the DAM connection.
class journey_restart : public QObject
{
    Q_OBJECT

private slots:
    void restart_keeps_everything()
    {
        QString output;
        {
            journey::local_services services;
            QVERIFY2(services.start(), qPrintable(services.error));
            QElapsedTimer first;
            first.start();
            QVERIFY2(run_session(QStringLiteral("first"), &output) == 0, qPrintable(failures_of(output)));
            qInfo("First run: %lld ms", first.elapsed());
        }
        // From the outside: the picture and its prompt, and the saved prompt file.
        const QStringList files = journey::picture_files(project_folder());
        QCOMPARE(files.size(), 1);
        QCOMPARE(journey::description_json(QDir(project_folder()).filePath(files.first()))
                     .value("prompt")
                     .toString(),
                 prompt);
        const QDir library(journey::profile_folder() + QStringLiteral("/data/Nexo/Nexo Brightloom/library/") +
                           category);
        QVERIFY(library.exists(prompt_name + QStringLiteral(".json")));

        journey::local_services services;
        QVERIFY2(services.start(), qPrintable(services.error));
        QVERIFY2(run_session(QStringLiteral("second"), &output) == 0, qPrintable(failures_of(output)));
    }
};

int main(int argc, char** argv)
{
    journey::prepare_process(argc, argv);
    vel::application<MainWindow> app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    if (journey::is_child_process()) {
        restart_sessions sessions;
        return QTest::qExec(&sessions, {QCoreApplication::applicationFilePath(),
                                        qEnvironmentVariable(journey::child_variable)});
    }
    journey_restart journey;
    return QTest::qExec(&journey, argc, argv);
}

#include "test_restart.moc"
