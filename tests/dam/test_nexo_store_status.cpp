/*
 * Checks how the store sums up its condition for the screen and how it ends requests and logins.
 * One part sorts failed answers into a missing path or a failed connection. The others follow a
 * restore and a cancelled browser login through the values of status(), and watch what happens to
 * a request handle after success and after failure.
 */
#include "bl_test_main.h"
#include "nexo_store_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace bl::test;
using vel::nexo::handle;
using vel::nexo::request_error;
using screen = nexo_store::screen;

class test_nexo_store_status : public QObject
{
    Q_OBJECT

private slots:
    void classify_answer_data();
    void classify_answer();
    void restore_shows_restoring_until_the_provider_list();
    void dam_login_is_busy_and_can_be_cancelled();
    void watched_handles_end_as_asked();
};

// Kinds and expected values are stored as int, so these enums need no metatype for the table; the
// test casts them back.
void test_nexo_store_status::classify_answer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("expected");
    const int api = int(request_error::api);
    const int path = int(nexo_store::cloud_error::path_not_available);
    const int failed = int(nexo_store::cloud_error::connection_failed);
    // A missing path needs an api error with status 404, 410 or 422.
    QTest::newRow("404") << api << 404 << "not-found" << path;
    QTest::newRow("410") << api << 410 << "" << path;
    QTest::newRow("422 plain") << api << 422 << "bad-folder" << path;
    // The error code outweighs the status: these two rows have a status that would otherwise mean
    // a missing path.
    QTest::newRow("422 partner") << api << 422 << "partner-error" << failed;
    QTest::newRow("404 access token") << api << 404 << "provider-access-token-invalid" << failed;
    QTest::newRow("401") << api << 401 << "" << failed;
    QTest::newRow("403") << api << 403 << "" << failed;
    QTest::newRow("429") << api << 429 << "" << failed;
    QTest::newRow("500") << api << 500 << "" << failed;
    QTest::newRow("no answer") << api << 0 << "" << failed;
    // For a kind other than api the status is ignored, so even a 404 counts as a failed
    // connection.
    QTest::newRow("network") << int(request_error::network) << 404 << "" << failed;
    QTest::newRow("nexo session") << int(request_error::nexo_session) << 404 << "" << failed;
    QTest::newRow("provider session") << int(request_error::provider_session) << 404 << "" << failed;
    QTest::newRow("302") << api << 302 << "" << failed;
}

void test_nexo_store_status::classify_answer()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, code);
    // This handle was never sent; the classification needs just the three fields set here.
    handle h;
    h.error_kind = request_error(kind);
    h.http_status = status;
    h.error_code = code;
    QTEST(int(nexo_store::classify_answer(&h)), "expected");
    // A null handle is allowed and counts as a failed connection.
    QCOMPARE(nexo_store::classify_answer(nullptr), nexo_store::cloud_error::connection_failed);
}

void test_nexo_store_status::restore_shows_restoring_until_the_provider_list()
{
    nexo_store_fixture f;
    f.add_connection("c1", "archive");
    // The delay keeps the restore waiting for the provider list long enough to look at the state
    // in between.
    f.nexo->script("/auth/providers", {scripted_reply::json(f.provider_list).with_delay(200)});
    nexo_store& store = f.store();
    store.restore_saved_state();
    // status() gives a snapshot, so it has to be taken again after the state has changed.
    screen s = store.status();
    QCOMPARE(s.access_state, screen::access::restoring);
    QCOMPARE(s.listing_state, screen::listing::loading);
    QCOMPARE(s.session_state, screen::session::restoring);
    // A restore is busy without being a login, so the screen must not offer it as one.
    QVERIFY(s.login != screen::login_phase::busy);
    QVERIFY(s.busy);

    QTRY_VERIFY(store.current() == nexo_store::operation::none);
    s = store.status();
    QCOMPARE(s.session_state, screen::session::ready);
    QCOMPARE(s.access_state, screen::access::ready);
    QVERIFY(s.can_browse && s.signed_in && s.connection_logged_in && s.tree_enabled);
    QCOMPARE(store.open_connection_id(), QStringLiteral("c1"));
    // The tree starts with a single row for the root folder.
    QCOMPARE(store.tree_model()->rowCount(), 1);
    QCOMPARE(store.tree_model()->item(0)->data(nexo_store::folder_id_role).toString(), QStringLiteral("root"));
}

void test_nexo_store_status::dam_login_is_busy_and_can_be_cancelled()
{
    nexo_store_fixture f;
    f.restore();
    nexo_store& store = f.store();
    QSignalSpy lines(&store, &nexo_store::log_line);
    store.cancel_operation(); // nothing runs: nothing happens
    QCOMPARE(lines.size(), 0);

    // Queued before the connect call, which uses it: a login that never finishes, so cancelling is
    // the only way out.
    f.logins->queue.append(fake_connector_logins::plan().never());
    store.connect_available("vault");
    const screen s = store.status();
    QCOMPARE(s.access_state, screen::access::browser_login);
    QCOMPARE(s.login, screen::login_phase::busy);
    QCOMPARE(s.listing_state, screen::listing::loading);
    QCOMPARE(store.access_text(s.access_state), QStringLiteral("Complete the login in the browser."));
    // The id is set as soon as the login starts. It is copied here because the check after
    // cancelling still needs it.
    const QString id = store.open_connection_id();
    QVERIFY(!id.isEmpty());

    store.cancel_operation();
    QVERIFY(store.current() == nexo_store::operation::none);
    // Cancelling is no error: the connector stays ok, the operation ends inside the call, and the
    // screen asks for a login again.
    QVERIFY(store.connector() == nexo_store::nexo_state::ok);
    QVERIFY(lines.contains(QVariantList{"Login cancelled."}));
    QVERIFY(!f.client->has_connection(id)); // the client's placeholder went with the handle
    QCOMPARE(store.status().access_state, screen::access::login_needed);
}

void test_nexo_store_status::watched_handles_end_as_asked()
{
    nexo_store_fixture f;
    nexo_store& store = f.store();
    QSignalSpy progress(&store, &nexo_store::load_progress);
    // A QPointer turns null when its handle is deleted, which is how both halves see whether the
    // handle is still there.
    QPointer<handle> kept = f.client->check_token();
    bool succeeded = false;
    store.watch(
        kept, "kept", [&](handle*) { succeeded = true; }, {}, true, false);
    QTRY_VERIFY(succeeded);
    // Carries out any deletion already posted, so the handle's survival is real and not just a
    // matter of timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(kept);

    f.nexo->script("/auth/checkToken", {fake_connector::error_reply(404, "gone", "Gone")});
    QPointer<handle> failing = f.client->check_token();
    bool failed = false;
    // Same flags as above, but here the request fails: the store deletes the handle itself and
    // reports progress once, as -1 and -1.
    store.watch(
        failing, "failing", [](handle*) {}, [&](handle*) { failed = true; }, true, false);
    QTRY_VERIFY(failed);
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress[0], (QVariantList{qint64(-1), qint64(-1)}));
    QTRY_VERIFY(!failing);
    // The handle that was kept after success is left to the test to delete.
    delete kept.data();
}

BL_TEST_MAIN(test_nexo_store_status)
#include "test_nexo_store_status.moc"
