/*
 * Checks the question that follows a change of the application language. The saved setting "lang"
 * is compared with the previous language passed in; if they differ, a box offers to quit or to
 * continue. The tests script the answer, run the question in a real event loop and read the
 * outcome from the exit code and the returned flag.
 */
#include "bl_test_main.h"

#include "vel/ui/language.h"
#include "vel/ui/message_box.h"

#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

// Answers every box with the button captioned `caption` (none: closes it without a button) and
// remembers what was asked.
struct scripted_question
{
    QStringList asked;
    QStringList captions;
    QString default_caption;

    // The hook captures this, so the object has to stay alive and in place until its destructor
    // clears the hook.
    explicit scripted_question(const QString& caption)
    {
        vel::message_box::scripted_answer = [this, caption](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            asked << box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            if (box->defaultButton())
                default_caption = box->defaultButton()->text();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == caption)
                    b->click();
            }
        };
    }
    ~scripted_question() { vel::message_box::scripted_answer = nullptr; }
};

// Runs the question inside the application's event loop, where quitting can take effect; the loop
// ends with code 0 when the question quit the application, else with 7.
int exit_code_of_asking(const QString& previous, bool& quit_chosen)
{
    // Both timers are bound to this object and die with it, so the 20 second one cannot end the
    // loop of a later test.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        quit_chosen = vel::ask_for_application_restart_if_language_changed(nullptr, previous);
        if (!quit_chosen)
            QCoreApplication::exit(7);
    });
    // Code 9 matches neither expected result, so a lost quit fails the test instead of hanging it.
    QTimer::singleShot(20000, &context, [] { QCoreApplication::exit(9); }); // a quit that never came
    return QCoreApplication::exec();
}

} // namespace

class test_language_restart : public QObject
{
    Q_OBJECT
private slots:
    void init() { QSettings().setValue("lang", "fr"); }
    void cleanup() { QSettings().remove("lang"); }

    void unchanged_language_asks_nothing()
    {
        // The script would quit if a box did appear, which would turn the expected 7 into 0.
        scripted_question script("Quit now");
        bool quit_chosen = true;
        QCOMPARE(exit_code_of_asking("fr", quit_chosen), 7);
        QVERIFY(!quit_chosen);
        QVERIFY(script.asked.isEmpty());
    }

    void changed_language_asks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("quits");
        QTest::newRow("quit now") << "Quit now" << true;
        QTest::newRow("continue working") << "Continue working" << false;
        QTest::newRow("closed without a button") << "" << false;
    }
    void changed_language_asks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, quits);
        scripted_question script(answer);
        // Starts as the opposite of the expected value, so a flag that is never written is
        // noticed.
        bool quit_chosen = !quits;
        QCOMPARE(exit_code_of_asking("de", quit_chosen), quits ? 0 : 7);
        QCOMPARE(quit_chosen, quits);
        // The list holds one title, so the question came exactly once.
        QCOMPARE(script.asked, QStringList{"Application language changed"});
        QCOMPARE(script.captions.size(), 2);
        QVERIFY(script.captions.contains("Quit now"));
        QVERIFY(script.captions.contains("Continue working"));
        QCOMPARE(script.default_caption, QString("Continue working"));
    }
};

BL_TEST_MAIN(test_language_restart)
#include "test_language_restart.moc"
