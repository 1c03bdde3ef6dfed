#include "bl_test_main.h"
#include "window_fixture.h"

#include "myvel_api.h"
#include "myvel_session.h"
#include "nexo_client.h"

// The window takes over the account session's connector client.
class test_window_session : public QObject
{
    Q_OBJECT

private slots:
    void window_owns_the_session_client()
    {
        myvel::myvel_api::init(QStringLiteral("http://127.0.0.1:9"));
        myvel::myvel_session::init(QString(), QString());
        const auto session = myvel::myvel_session::instance();
        QVERIFY(session);
        const QPointer<vel::nexo::client> before = session->get_nexo_client();
        QVERIFY(before);

        auto window = bl::test::make_main_window();
        QCOMPARE(window->nexo_client, before.data());
        QCOMPARE(window->nexo_client->parent(), window.get());
        QCOMPARE(session->get_nexo_client().data(), window->nexo_client);

        window.reset();
        QVERIFY(before.isNull());
        QVERIFY(session->get_nexo_client().isNull());
    }
};

BL_TEST_MAIN(test_window_session)
#include "test_window_session.moc"
