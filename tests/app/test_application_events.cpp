/*
 * Checks that the application passes events to its main window while that window is shown, and
 * answers by itself otherwise. The test sends one user event without a window, then with a hidden,
 * a shown, a hidden again and a deleted one. The window's answer and its counter tell who handled
 * the event.
 */
#include "app/application.h"
#include "test_environment.h"

#include <QTest>
#include <QWidget>

namespace {
// A window that refuses the events it sees and counts them, so its answer differs from the
// application's own.
class counting_window : public QWidget
{
public:
    int seen = 0;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++seen;
            return false;
        }
        return QWidget::event(event);
    }
};
} // namespace

class test_application_events : public QObject
{
    Q_OBJECT

private slots:
    void reach_the_window_only_while_shown()
    {
        auto* app = static_cast<vel::application<counting_window>*>(QCoreApplication::instance());
        QEvent event(QEvent::User);
        // Taken before a window exists. It has to be true, since the window answers false and the
        // two could not be told apart otherwise.
        const bool own_answer = QCoreApplication::sendEvent(app, &event);
        QVERIFY(own_answer);

        auto* window = new counting_window;
        app->main_window = window;
        QCOMPARE(QCoreApplication::sendEvent(app, &event), own_answer);
        QCOMPARE(window->seen, 0);

        window->show();
        QCOMPARE(QCoreApplication::sendEvent(app, &event), false);
        QCOMPARE(window->seen, 1);

        window->hide();
        QCOMPARE(QCoreApplication::sendEvent(app, &event), own_answer);
        QCOMPARE(window->seen, 1);

        // The guarded pointer follows the window's end.
        delete window;
        QVERIFY(app->main_window.isNull());
        QCOMPARE(QCoreApplication::sendEvent(app, &event), own_answer);
    }
};

int main(int argc, char** argv)
{
    // The environment is prepared before the application is built. The application's window type
    // must match the cast in the test.
    bl::test::prepare_environment();
    vel::application<counting_window> app(argc, argv);
    test_application_events tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_application_events.moc"
