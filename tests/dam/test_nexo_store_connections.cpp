/*
 * Checks how the store names, lists, opens and drops DAM connections, and how it takes failing
 * answers from a scripted connector. Connections and answers that start-up depends on are set
 * before restore(), which starts the store and its first requests. The tests then drive the store
 * through its public calls and read the outcome from its state, its signals and the connector's
 * request counts. A login or a check that is still running is awaited through the event loop
 * before its result is compared.
 */
#include "bl_test_main.h"
#include "nexo_store_fixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace bl::test;
using plan = fake_connector_logins::plan;
using cloud_error = nexo_store::cloud_error;

// Lets the enum travel in a QVariant, which the test data column and the value<cloud_error>() call
// on a recorded signal both need.
Q_DECLARE_METATYPE(nexo_store::cloud_error)

namespace {

// Rows without a connection id get the prefix "bare:", so a provider's own row can't be mistaken
// for a connection with the same name.
QStringList names_of(const nexo_store& store)
{
    QStringList names;
    for (const auto& row : store.connections())
        names << (row.connection_id.isEmpty() ? "bare:" + row.name : row.name);
    return names;
}

} // namespace

class test_nexo_store_connections : public QObject
{
    Q_OBJECT

private slots:
    void automatic_names_never_repeat();
    void automatic_names_skip_custom_names();
    void custom_names_are_cleaned_and_checked();
    void disabled_providers_leave_every_connection_listed();
    void provider_list_failures_data();
    void provider_list_failures();
    void dam_login_failures_data();
    void dam_login_failures();
    void dam_login_stores_the_new_connection();
    void disconnecting_the_open_connection_opens_another();
    void guard_refuses_every_switch();
    void start_up_check_removes_only_refused_connections_data();
    void start_up_check_removes_only_refused_connections();
};

void test_nexo_store_connections::automatic_names_never_repeat()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.add_connection("a2", "archive");
    f.add_connection("v1", "vault");
    f.restore();
    nexo_store& store = f.store();
    // Numbers are counted per provider: the second archive connection becomes "Archive (2)", while
    // v1 is the first of its provider and stays "Vault". The rows without a connection follow
    // after all connections and carry no number.
    QCOMPARE(names_of(store), (QStringList{"Archive", "Archive (2)", "Vault", "bare:Archive", "bare:Vault"}));

    QCOMPARE(store.ordered_connection_ids(), (QStringList{"a1", "a2", "v1"}));
}

void test_nexo_store_connections::automatic_names_skip_custom_names()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.add_connection("v1", "vault");
    f.restore();
    nexo_store& store = f.store();
    store.set_connection_name("v1", "archive (2)");
    QCOMPARE(store.dams()["v1"].custom_name, QStringLiteral("archive (2)"));
    // A second Archive connection may not take another connection's custom name.
    f.add_connection("a2", "archive");
    store.adopt_toolkit_connections();
    // "Archive" belongs to a1 and "Archive (2)" is taken by v1's custom name, case aside, so the
    // next free number is 3.
    QCOMPARE(store.automatic_connection_name("a2"), QStringLiteral("Archive (3)"));
    // The vault connection stands between the two archive ones, so the rows follow the shown names
    // and not the providers.
    QCOMPARE(names_of(store).mid(0, 3), (QStringList{"Archive", "archive (2)", "Archive (3)"}));
}

void test_nexo_store_connections::custom_names_are_cleaned_and_checked()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.add_connection("a2", "archive");
    f.restore();
    nexo_store& store = f.store();
    QSignalSpy changes(&store, &nexo_store::providers_changed);

    // Trimmed and with the inner blanks made one, this is 50 + 1 + 50 = 101 characters. The cut at
    // 80 leaves 50 x, a blank and 29 y.
    const QString long_name = "  " + QString(50, 'x') + "   \t" + QString(50, 'y');
    store.set_connection_name("a1", long_name);
    const QString kept = store.dams()["a1"].custom_name;
    QCOMPARE(kept.size(), 80);
    QCOMPARE(kept, (QString(50, 'x') + " " + QString(50, 'y')).left(80));

    // A name equal to the connection's own automatic name, case aside, is not stored as a custom
    // name. It clears the custom name instead.
    store.set_connection_name("a1", "ARCHIVE");
    QCOMPARE(store.dams()["a1"].custom_name, QString()); // the automatic name again
    QCOMPARE(store.connections().first().name, QStringLiteral("Archive"));

    // A refused name must leave the stored name as it was and emit no providers_changed, so the
    // signal count is taken first.
    const int before = int(changes.size());
    store.set_connection_name("a1", "  archive   (2) "); // a2's name, case and blanks aside
    QCOMPARE(store.dams()["a1"].custom_name, QString());
    QCOMPARE(changes.size(), before);
    QVERIFY(!store.is_connection_name_free("a1", "ARCHIVE (2)"));
    // A connection's own name doesn't count as taken for itself: "Archive (2)" is free for a2 but
    // not for a1.
    QVERIFY(store.is_connection_name_free("a2", "Archive (2)"));
}

void test_nexo_store_connections::disabled_providers_leave_every_connection_listed()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.add_connection("v1", "vault");
    // The last argument marks both providers as disabled, which leaves providers() empty although
    // the connector answered properly.
    f.provider_list = {provider_json("archive", "Archive", true), provider_json("vault", "Vault", true)};
    f.restore();
    nexo_store& store = f.store();
    QVERIFY(store.providers().isEmpty());
    QVERIFY(store.connector() == nexo_store::nexo_state::ok);
    // Just the two connections are left, since no provider is there to add a row without a
    // connection.
    QCOMPARE(store.connections().size(), 2);
    QVERIFY(store.is_connection_listed("a1") && store.is_connection_listed("v1"));
    QVERIFY(store.is_provider_accepting_uploads("archive"));
    // With an empty provider list even an id that no provider has counts as accepting uploads.
    QVERIFY(store.is_provider_accepting_uploads("anything"));
}

void test_nexo_store_connections::provider_list_failures_data()
{
    QTest::addColumn<scripted_reply>("answer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("line");
    QTest::newRow("rejected session")
        << fake_connector::error_reply(401, "nexo-access-token-invalid", "No.")
        << int(nexo_store::nexo_state::none) << "Saved Nexo session was rejected.";
    // A dropped connection says nothing about the session, so the state is unconfirmed and not
    // none as for the error answers.
    QTest::newRow("no answer") << scripted_reply::failing(fault::accept_then_close)
                               << int(nexo_store::nexo_state::unconfirmed) << "";
    QTest::newRow("other failure") << fake_connector::error_reply(400, "bad", "Bad.")
                                   << int(nexo_store::nexo_state::none) << "";
}

void test_nexo_store_connections::provider_list_failures()
{
    QFETCH(scripted_reply, answer);
    QFETCH(QString, line);
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    QList<scripted_reply> answers;
    // The same answer is queued three times, so a repeated request meets the same failure.
    for (int i = 0; i < 3; ++i)
        answers << answer;
    f.nexo->script("/auth/providers", answers);
    // Renewing the token fails too. Otherwise the rejected session could be rescued and the first
    // row would not end in none.
    f.nexo->script("/auth/refreshToken",
                   {fake_connector::error_reply(401, "nexo-access-token-invalid", "No.")});
    // The start-up check of the connection stays unanswered: its answer would confirm the session.
    f.nexo->script("/assets/folder/*", {scripted_reply::failing(fault::stall)});
    // The spy has to exist before restore(), as the line is logged during start-up.
    QSignalSpy lines(&f.store(), &nexo_store::log_line);
    f.restore();
    QTEST(int(f.store().connector()), "state");
    if (!line.isEmpty())
        QVERIFY(lines.contains(QVariantList{line}));
    // Reads as an implication: when the session is gone, no connection may be open.
    QVERIFY(f.store().open_connection_id().isEmpty() || f.store().connector() != nexo_store::nexo_state::none);
}

void test_nexo_store_connections::dam_login_failures_data()
{
    QTest::addColumn<scripted_reply>("answer");
    QTest::addColumn<cloud_error>("error");
    // 404 and 410 mean that the DAM itself can't be had, while 429 and a missing answer are
    // reported as a failed connection.
    QTest::newRow("404") << fake_connector::error_reply(404, "gone", "Gone")
                         << cloud_error::dam_not_available;
    QTest::newRow("410") << fake_connector::error_reply(410, "gone", "Gone")
                         << cloud_error::dam_not_available;
    QTest::newRow("429") << fake_connector::error_reply(429, "slow", "Slow")
                         << cloud_error::connection_failed;
    QTest::newRow("no answer") << scripted_reply::failing(fault::accept_then_close)
                               << cloud_error::connection_failed;
}

void test_nexo_store_connections::dam_login_failures()
{
    QFETCH(scripted_reply, answer);
    QFETCH(cloud_error, error);
    nexo_store_fixture f;
    f.restore();
    nexo_store& store = f.store();
    f.nexo->script("/auth/login", {answer, answer});
    QSignalSpy errors(&store, &nexo_store::cloud_error_occurred);
    store.connect_available("vault");
    // The login is under way as soon as the call returns. The wait below therefore sees it end,
    // not a state from before it began.
    QVERIFY(store.current() == nexo_store::operation::dam_login);
    QTRY_VERIFY(store.current() == nexo_store::operation::none);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0][0].value<cloud_error>(), error);
    // A failed login to one DAM must not touch the state of the Nexo session.
    QVERIFY(store.connector() == nexo_store::nexo_state::ok);
}

void test_nexo_store_connections::dam_login_stores_the_new_connection()
{
    nexo_store_fixture f;
    f.restore();
    nexo_store& store = f.store();
    // One poll is answered as pending before the login succeeds, which makes three login requests
    // with the starting one.
    f.logins->queue.append(plan().pending(1));
    store.connect_available("vault");
    // The new connection is already open while its login runs. The id is read now to show that the
    // finished login is stored under the same one.
    const QString id = store.open_connection_id();
    QTRY_VERIFY(store.current() == nexo_store::operation::none);
    QVERIFY(f.client->has_connection(id));
    QCOMPARE(store.dams().value(id).provider_id, QStringLiteral("vault"));
    QCOMPARE(store.status().access_state, nexo_store::screen::access::ready);
    QCOMPARE(f.nexo->count("/auth/login"), 3); // the start and two polls
}

void test_nexo_store_connections::disconnecting_the_open_connection_opens_another()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.add_connection("a2", "archive");
    f.add_connection("v1", "vault");
    f.restore();
    nexo_store& store = f.store();
    // Opening a2 and not the first row shows that the next connection is picked by provider: a1
    // shares "archive" with a2, v1 does not.
    store.select_connection("a2", true);
    QCOMPARE(store.open_connection_id(), QStringLiteral("a2"));
    QSignalSpy lines(&store, &nexo_store::log_line);

    store.disconnect_connection("a2");
    QCOMPARE(store.open_connection_id(), QStringLiteral("a1")); // same provider first
    QVERIFY(!f.client->connections().isEmpty() && !f.client->has_connection("a2"));
    // The line carries the name the connection had before it was removed.
    QVERIFY(lines.contains(QVariantList{"Disconnected Archive (2)."}));

    store.disconnect_connection("a1");
    QCOMPARE(store.open_connection_id(), QStringLiteral("v1")); // then any provider
    QCOMPARE(store.open_provider_id(), QStringLiteral("vault"));

    store.disconnect_connection("v1");
    // With the last connection gone, nothing may be left behind: no open id, no tree rows and no
    // stored DAM state.
    QVERIFY(store.open_connection_id().isEmpty());
    QCOMPARE(store.tree_model()->rowCount(), 0);
    QVERIFY(store.dams().isEmpty());
}

void test_nexo_store_connections::guard_refuses_every_switch()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.add_connection("v1", "vault");
    f.restore();
    nexo_store& store = f.store();
    store.select_connection("a1", true);
    // Everything from start-up has to be settled before the requests are counted, or a late one
    // would look like a request from a refused switch.
    QTRY_VERIFY(store.is_open_folder_complete() && !store.is_tree_loading());
    QTest::qWait(20); // the start-up checks have answered too
    bool busy = true;
    // The guard reads busy by reference each time it is asked, so changing the variable later is
    // enough to let switches through.
    store.set_transfer_guard([&busy] { return busy; });
    QSignalSpy refusals(&store, &nexo_store::cloud_switch_refused);
    const int requests = f.nexo->total_count();

    // Three ways to another connection are tried: selecting it, logging in anew and opening a
    // recent folder. Each is refused on its own, which gives three signals.
    store.select_connection("v1", true);
    store.connect_available("vault");
    store.open_recent_folder("vault", "f1", {"root", "f1"}, "Root > F1", "v1");
    QCOMPARE(refusals.size(), 3);
    QCOMPARE(store.open_connection_id(), QStringLiteral("a1"));
    QVERIFY(store.current() == nexo_store::operation::none);
    // A refused recent folder must not stay pending, or it could still open once the transfer has
    // ended.
    QVERIFY(store.pending_recent_folder().folder_id.isEmpty());
    QTest::qWait(20);
    QCOMPARE(f.nexo->total_count(), requests);

    busy = false;
    store.select_connection("v1", true);
    QCOMPARE(store.open_connection_id(), QStringLiteral("v1"));
    // An empty function takes the guard away, and switches go through again without a further
    // refusal.
    store.set_transfer_guard({});
    store.select_connection("a1", true);
    QCOMPARE(refusals.size(), 3);
}

void test_nexo_store_connections::start_up_check_removes_only_refused_connections_data()
{
    // A connection is removed only if the integration itself refuses it with 401 or 404. The same
    // 404 from "nexo" keeps it, and so do 408, 429 and 503, which may pass.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("removed");
    QTest::newRow("integration 401") << 401 << "integration" << true;
    QTest::newRow("integration 404") << 404 << "integration" << true;
    QTest::newRow("integration 429") << 429 << "integration" << false;
    QTest::newRow("integration 408") << 408 << "integration" << false;
    QTest::newRow("nexo 404") << 404 << "nexo" << false;
    QTest::newRow("integration 503") << 503 << "integration" << false;
}

void test_nexo_store_connections::start_up_check_removes_only_refused_connections()
{
    QFETCH(int, status);
    QFETCH(QString, source);
    QFETCH(bool, removed);
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    const QJsonObject body{
        {"error", QJsonObject{{"code", "dam-refused"}, {"message", "No."}, {"source", source}}}};
    QList<scripted_reply> answers;
    // Eight copies under a wildcard path give the same refusal to repeated reads and to reads of
    // other folders.
    for (int i = 0; i < 8; ++i)
        answers << scripted_reply::json(body, status);
    f.nexo->script("/assets/folder/*", answers);
    nexo_store_state::browse_state saved;
    // Despite its name, last_provider holds a connection id here. The state is saved before
    // restore() so that start-up finds a1 as the connection to open.
    saved.last_provider = "a1";
    saved.dams["a1"].provider_id = "archive";
    QSettings settings;
    nexo_store_state::save_browse_state(settings, nexo_store::browse_state_settings_key, saved);
    f.restore();
    QTRY_VERIFY(f.nexo->count("/assets/folder/*") >= 1);
    // The request is counted before its answer has been handled. Without this pause the rows that
    // keep the connection would pass too early.
    QTest::qWait(50);
    QCOMPARE(f.client->has_connection("a1"), !removed);
    QVERIFY(f.store().dams().contains("a1")); // stays listed, for a new login
}

// The .moc include below is needed because a Q_OBJECT class is defined in a .cpp file. Without it
// the class would lack its meta-object code.
BL_TEST_MAIN(test_nexo_store_connections)
#include "test_nexo_store_connections.moc"
