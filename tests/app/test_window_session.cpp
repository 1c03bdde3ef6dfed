/*
 * Checks that the main window takes over the account session's connector client and that each
 * later token change is saved once. Both cases set up the account API on a loopback address and
 * then the session singleton, because the window adopts the client which that session already
 * holds. The second case counts saves through a credential store installed for the whole process.
 */
#include "bl_test_main.h"
#include "window_fixture.h"

#include "account/myvel_api.h"
#include "account/myvel_session.h"
#include "connector/nexo_client.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"

namespace {

// Counts the saves of session states: each save replaces the entries of its key once.
class counting_store : public vel::nexo::memory_credential_store
{
public:
    // The count lives in the test, as the store itself is given away to the process-wide slot.
    explicit counting_store(int& saves) : saves(saves) {}
    void replace(const QString& key, const QMap<QString, vel::nexo::session_tokens>& sessions, QObject* context,
                 written done) override
    {
        // Counted first, then passed on, so the memory store still keeps the state and receives
        // the done callback.
        ++saves;
        memory_credential_store::replace(key, sessions, context, std::move(done));
    }

private:
    int& saves;
};

} // namespace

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
        // A QPointer turns null when its object dies, which lets the end of the test prove the
        // deletion.
        const QPointer<vel::nexo::client> before = session->get_nexo_client();
        QVERIFY(before);

        auto window = bl::test::make_main_window();
        QCOMPARE(window->dam().client(), before.data());
        QCOMPARE(window->dam().client()->parent(), window.get());
        QCOMPARE(session->get_nexo_client().data(), window->dam().client());

        // The window is the client's parent, so its end deletes the client, and the session's own
        // pointer must turn null as well.
        window.reset();
        QVERIFY(before.isNull());
        QVERIFY(session->get_nexo_client().isNull());
    }

    // Once the window has the client, its DAM store alone saves the state,
    // from the first change on.
    void one_owner_saves_each_change()
    {
        int saves = 0;
        vel::nexo::set_process_credential_store(std::make_unique<counting_store>(saves));
        myvel::myvel_api::init(QStringLiteral("http://127.0.0.1:9"));
        myvel::myvel_session::init(QString(), QString());
        const auto session = myvel::myvel_session::instance();
        QVERIFY(session);
        session->create_nexo_client(QStringLiteral("http://127.0.0.1:9/api/v1"));
        // The stored state loads asynchronously; the window is built only after that has ended.
        QTRY_VERIFY(!session->loading_stored_state());

        auto window = bl::test::make_main_window();
        // Saves made during start-up are not under test.
        saves = 0;
        window->dam().client()->set_nexo_session(QStringLiteral("access"), QStringLiteral("refresh"), 3600);
        QCOMPARE(saves, 1);
        // Time for a late second save of the first change: it would make the next count 3 instead
        // of 2.
        QTest::qWait(50);
        window->dam().client()->set_nexo_session(QStringLiteral("access-2"), QStringLiteral("refresh"), 3600);
        QCOMPARE(saves, 2);
        window.reset();
        // The store refers to the local count, so it is taken out before this function returns,
        // and after the window that uses it.
        vel::nexo::set_process_credential_store(nullptr);
    }
};

BL_TEST_MAIN(test_window_session)
#include "test_window_session.moc"
