#include "relay_catalogue.h"
#include "scripted_boxes.h"
#include "signed_in_profile.h"
#include "test_environment.h"
#include "window_fixture.h"

#include "account/account_service_watch.h"
#include "account/myvel_session.h"
#include "app/application.h"
#include "app/window_generation.h"
#include "app/window_header.h"
#include "app/window_sidebars.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/label.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// A signed-in profile starts while the account service refuses connections: the AI models and the
// token balance wait on its answer, so the window says where the service is and why it failed, Create
// names that cause, and once the service is back the user's next click brings everything in.
class test_window_account_unreachable : public QObject
{
    Q_OBJECT

private slots:
    void start_without_the_account_service()
    {
        QTemporaryDir project;
        bl::test::signed_in_profile profile;
        bl::test::fake_relay_models models(profile.relay);
        bl::test::offer_models(models, {{QStringLiteral("fox-1"), QStringLiteral("Fox")}});
        QSettings().setValue(QStringLiteral("dir_save"), project.path());
        QVERIFY(profile.account.server().set_refusing(true));
        QPointer<MainWindow> window = profile.start();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));

        auto* notice = window->findChild<QLabel*>(QStringLiteral("account_service_notice"));
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        QVERIFY2(notice->text().contains(profile.account.base_url()), qPrintable(notice->text()));
        QVERIFY2(notice->text().contains(QStringLiteral("Connection refused")), qPrintable(notice->text()));
        QCOMPARE(window->sidebars().token_label_widget()->text(), QStringLiteral("Tokens: ?/?"));
        QVERIFY(window->generation().models().isEmpty());
        const QImage shot = bl::test::save_window_screenshot(*window, QStringLiteral("account_service_unreachable"));
        QVERIFY(!shot.isNull());

        // Create names the cause, and its click asks the service again (which still refuses: the next
        // try waits longer).
        const myvel::account_service_watch& watch = myvel::myvel_session::instance()->account_service();
        QTest::qWait(myvel::account_service_watch::least_gap_ms);
        {
            scripted_boxes boxes;
            QTest::mouseClick(window->header().create_button(), Qt::LeftButton);
            QTRY_COMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.first().title, QStringLiteral("Account service unreachable"));
            QVERIFY2(boxes.boxes.first().text.contains(profile.account.base_url()),
                     qPrintable(boxes.boxes.first().text));
        }
        QTRY_COMPARE(watch.retry_timer().interval(), 2 * myvel::account_service_watch::first_retry_ms);
        QVERIFY(notice->isVisible());

        // The service is back: the next click brings the models and the balance, long before the timer.
        QVERIFY(profile.account.server().set_refusing(false));
        QTest::qWait(myvel::account_service_watch::least_gap_ms);
        QTest::mouseClick(window->sidebars().token_label_widget(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window->sidebars().token_label_widget()->text(), QStringLiteral("Tokens: 120/5000"),
                                  myvel::account_service_watch::first_retry_ms);
        QVERIFY(!notice->isVisible());
        QTRY_COMPARE(window->generation().current_model_id(), QStringLiteral("fox-1"));

        bl::test::clear_startup_save_flag();
        window->close();
        QTRY_VERIFY(window.isNull());
    }
};

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    vel::application<MainWindow> app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    test_window_account_unreachable tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_window_account_unreachable.moc"
