#include "signed_in_profile.h"
#include "test_environment.h"
#include "window_fixture.h"

#include "app/application.h"
#include "account/myvel_session.h"

#include "vel/ui/label.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// A rejected account token signs the user out of the relay clients too: from
// then on no relay request carries the old pair.
class test_window_sign_out : public QObject
{
    Q_OBJECT

private slots:
    void rejected_token_clears_the_relay_pair()
    {
        bl::test::signed_in_profile profile;
        QPointer<MainWindow> window = profile.start();
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(window->sidebars().token_label_widget()->text(), QStringLiteral("Tokens: 120/5000"), 10000);
        QCOMPARE(window->generation().relay().auth_token, profile.token);

        // The account service no longer takes the token; the next background round finds out.
        profile.account.revoke_tokens();
        myvel::myvel_session::instance()->run_background_check(0);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isEnabled(), 10000); // the re-sign-in dialog is up
        QTRY_VERIFY(window->generation().relay().auth_token.isEmpty());
        QVERIFY(window->generation().relay().auth_id.isEmpty());
        QVERIFY(window->library().visualizer().auth_token.isEmpty());
        QVERIFY(window->library().visualizer().auth_id.isEmpty());
        QVERIFY(!window->generation().token_info().valid);

        // The balance's next refresh goes out without the old pair, and the relay refuses it.
        const int before = profile.relay.count(QStringLiteral("token-info"));
        window->generation().relay().refresh_token_info();
        QTRY_COMPARE(profile.relay.count(QStringLiteral("token-info")), before + 1);
        const QJsonObject body =
            QJsonDocument::fromJson(profile.relay.requests_to(QStringLiteral("token-info")).last().body).object();
        QCOMPARE(body.value("myvel_token").toString(), QString());
        QCOMPARE(body.value("license_id").toString(), QString());
        QTest::qWait(100);
        QVERIFY(!window->generation().token_info().valid);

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
    test_window_sign_out tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_window_sign_out.moc"
