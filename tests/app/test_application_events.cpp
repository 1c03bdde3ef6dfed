#include "application.h"
#include "test_environment.h"

#include <QTest>
#include <QWidget>

namespace {
// A window that answers the events it sees with true and counts them.
class counting_window : public QWidget
{
public:
    int seen = 0;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++seen;
            return true;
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
        QVERIFY(!QCoreApplication::sendEvent(app, &event));

        auto* window = new counting_window;
        app->main_window = window;
        QVERIFY(!QCoreApplication::sendEvent(app, &event));
        QCOMPARE(window->seen, 0);

        window->show();
        QVERIFY(QCoreApplication::sendEvent(app, &event));
        QCOMPARE(window->seen, 1);

        window->hide();
        QVERIFY(!QCoreApplication::sendEvent(app, &event));
        QCOMPARE(window->seen, 1);

        // The guarded pointer follows the window's end.
        delete window;
        QVERIFY(app->main_window.isNull());
        QVERIFY(!QCoreApplication::sendEvent(app, &event));
    }
};

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    vel::application<counting_window> app(argc, argv);
    test_application_events tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_application_events.moc"
