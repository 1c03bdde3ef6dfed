#include "signed_in_profile.h"
#include "test_environment.h"
#include "window_fixture.h"
#include "x11_root_property.h"

#include "app/application.h"
#include "connector/nexo_client.h"

#include "vel/ui/label.h"

#include <QTest>

// A profile signed in to the account and the connector starts in the window, signed in, with no
// click: the relay sees the account's pair of credentials and the token balance shows.
class test_signed_in_start : public QObject
{
    Q_OBJECT

private slots:
    void starts_signed_in()
    {
        bl::test::signed_in_profile profile;
        QPointer<MainWindow> window = profile.start();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QTRY_COMPARE_WITH_TIMEOUT(window->sidebars().token_label_widget()->text(), QStringLiteral("Tokens: 120/5000"), 10000);
        QVERIFY(window->generation().token_info().valid);
        QVERIFY(window->dam().client()->has_nexo_session());
        QTest::qWait(300);

        const QImage shot = bl::test::save_window_screenshot(*window, QStringLiteral("main_window_signed_in"));
        QVERIFY(!shot.isNull());

        bl::test::clear_startup_save_flag();
        window->close();
        QTRY_VERIFY(window.isNull());
    }
};

// On a private Xvfb server when one starts, so that the picture is what a screen shows; offscreen otherwise.
int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    x11_test_server server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    vel::application<MainWindow> app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    test_signed_in_start tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_signed_in_start.moc"
