/*
 * Runs reading, renaming and deleting of an asset against a fake connector. Each test starts from
 * init(), which signs a new client in and opens one DAM connection, then calls an operation,
 * watches the returned handle and compares both the recorded request and the handle's fields.
 * Edits differ from reads in that they are sent once even when the connection drops, and
 * cancelling a rename does not stop it.
 */
#include "bl_test_main.h"
#include "connector/nexo_error_code.h"
#include "nexo_test_client.h"

#include <QJsonObject>
#include <QTest>

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::request_error;

class test_nexo_assets : public QObject {
    Q_OBJECT

private slots:
    void init();
    void reads_an_asset_under_its_encoded_id();
    void unusable_ids_and_names_send_nothing_data();
    void unusable_ids_and_names_send_nothing();
    void rename_sends_the_trimmed_name();
    void edits_are_sent_once_when_the_connection_drops_data();
    void edits_are_sent_once_when_the_connection_drops();
    void delete_with_empty_reply_succeeds();

private:
    // Declared before the client, so that on destruction the client goes first and the server is
    // still there.
    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<client> c;
    QString connection;
    // The route reads this at request time, so a test can change the answer between two renames.
    QJsonObject rename_reply;
};

void test_nexo_assets::init()
{
    // The old client has to go before its server is replaced, or it could still have requests open
    // to a destroyed one.
    c.reset();
    nexo = std::make_unique<fake_connector>();
    c = std::make_unique<client>();
    sign_in(*c, *nexo);
    connection = connect_damsel(*c, *nexo);
    rename_reply = QJsonObject{{"id", "a/1"}, {"name", "New"}};
    // One handler serves all ids and picks its reply by method: a delete gets an empty 200, a
    // rename the current rename_reply and a read the fixed record.
    nexo->on("/assets/asset/*", fake_connector::auth::nexo_and_provider, [this](const recorded_request& r) {
        if (r.method == "DELETE")
            return scripted_reply::raw("", 200, "");
        if (r.method == "PATCH")
            return scripted_reply::json(rename_reply);
        return scripted_reply::json(QJsonObject{{"id", "a/1"}, {"name", "Harbour.jpg"}});
    });
}

void test_nexo_assets::reads_an_asset_under_its_encoded_id()
{
    QPointer<handle> h = c->get_asset(connection, "a/1 x");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request sent = nexo->server().requests().last();
    // The slash inside the id becomes %2F, so the id stays a single path segment; the space
    // becomes %20.
    QCOMPARE(sent.target, QByteArray("/api/v1/assets/asset/a%2F1%20x"));
    QCOMPARE(sent.method, QByteArray("GET"));
    QVERIFY(h->asset);
    QCOMPARE(h->asset->name, QStringLiteral("Harbour.jpg"));

    // The scripted reply is used once, ahead of the route. An array is valid JSON but no record:
    // the read still succeeds, with an asset whose id is empty. The double slash in the id is
    // accepted too.
    nexo->script("/assets/asset/*", {scripted_reply::raw("[]", 200, "application/json")});
    QPointer<handle> odd = c->get_asset(connection, "a//b");
    end_counter odd_ends;
    odd_ends.watch(odd);
    QTRY_COMPARE(odd_ends.succeeded, 1);
    QVERIFY(odd->asset && odd->asset->id.isEmpty());
}

void test_nexo_assets::unusable_ids_and_names_send_nothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("message");
    const QString id_error = "Asset id is not usable as a path.";
    // A ".." segment is refused wherever it stands in the id, since path normalisation could
    // otherwise lead to a different resource.
    QTest::newRow("get two dots") << "get" << ".." << "" << "known" << id_error;
    QTest::newRow("delete leading two dots") << "delete" << "../a" << "" << "known" << id_error;
    QTest::newRow("get trailing two dots") << "get" << "a/.." << "" << "known" << id_error;
    QTest::newRow("delete between slashes") << "delete" << "a/../b" << "" << "known" << id_error;
    QTest::newRow("get empty id") << "get" << "" << "" << "known" << id_error;
    QTest::newRow("rename blank name") << "rename" << "a1" << "   " << "known" << "The new asset name is empty.";
    // Both the id and the name are unusable here; the id's message is the one reported.
    QTest::newRow("rename id error first") << "rename" << ".." << "" << "known" << id_error;
    QTest::newRow("no provider session") << "delete" << "a1" << "" << "unknown"
                                         << "No DAM connection \"unknown\". Call login_provider first.";
}

void test_nexo_assets::unusable_ids_and_names_send_nothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, connection);
    // The rows are built before init() opens the connection for each of them, so "known" stands
    // for an id that is filled in here.
    const QString conn = connection == "known" ? this->connection : connection;
    QPointer<handle> h = operation == "get"      ? c->get_asset(conn, id)
                         : operation == "delete" ? c->delete_asset(conn, id)
                                                 : c->rename_asset(conn, id, name);
    end_counter ends;
    ends.watch(h);
    // The failure is signalled from the event loop, not inside the call, so a counter attached
    // afterwards still sees it.
    QTRY_COMPARE(ends.failed, 1);
    QTEST(h->error_message, "message");
    // Validation comes before any traffic, including token requests.
    QCOMPARE(nexo->total_count(), 0);
}

void test_nexo_assets::rename_sends_the_trimmed_name()
{
    QPointer<handle> h = c->rename_asset(connection, "a/1", "  New name \t");
    end_counter ends;
    ends.watch(h);
    c->cancel(h); // has no effect on an edit
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request sent = nexo->server().requests().last();
    QCOMPARE(sent.method, QByteArray("PATCH"));
    QCOMPARE(sent.target, QByteArray("/api/v1/assets/asset/a%2F1"));
    // Only the outer blanks and the tab are removed; the space between the words stays.
    QCOMPARE(sent.body, QByteArray(R"({"name":"New name"})"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(h->asset);
    // The handle's asset comes from the reply, which says "New", and not from the name that was
    // sent.
    QCOMPARE(h->asset->name, QStringLiteral("New"));

    // A reply without a record still means success, but the handle then has no asset.
    rename_reply = QJsonObject{{"ok", true}};
    QPointer<handle> without_record = c->rename_asset(connection, "a1", "x");
    end_counter second;
    second.watch(without_record);
    QTRY_COMPARE(second.succeeded, 1);
    QVERIFY(!without_record->asset);
}

void test_nexo_assets::edits_are_sent_once_when_the_connection_drops_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("sent");
    QTest::newRow("rename") << "rename" << 1;
    QTest::newRow("delete") << "delete" << 1;
    // The first attempt is dropped and the repeat gets an answer, which makes two requests.
    QTest::newRow("get is repeated") << "get" << 2;
}

void test_nexo_assets::edits_are_sent_once_when_the_connection_drops()
{
    QFETCH(QString, operation);
    // Only the first reply fails. A repeated request falls through to the route of init() and
    // succeeds.
    nexo->script("/assets/asset/*", {scripted_reply::failing(fault::accept_then_close)});
    QPointer<handle> h = operation == "get"      ? c->get_asset(connection, "a1")
                         : operation == "delete" ? c->delete_asset(connection, "a1")
                                                 : c->rename_asset(connection, "a1", "New");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE_WITH_TIMEOUT(ends.total(), 1, 10000);
    // Leaves time for an unwanted repeat to arrive before the requests are counted.
    QTest::qWait(300);
    QTEST(nexo->count("/assets/asset/*"), "sent");
    if (operation != "get") {
        // The service may have carried out the edit before the connection closed, so the client
        // reports a network error instead of sending it again.
        QCOMPARE(ends.failed, 1);
        QCOMPARE(h->error_kind, request_error::network);
        QCOMPARE(h->error_message, QStringLiteral("The connection closed before the service answered."));
    } else {
        QCOMPARE(ends.succeeded, 1);
    }
}

void test_nexo_assets::delete_with_empty_reply_succeeds()
{
    QPointer<handle> h = c->delete_asset(connection, "a1");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QCOMPARE(nexo->server().requests().last().method, QByteArray("DELETE"));
    // The empty body is not taken for a broken reply; there is just no record to hand over.
    QVERIFY(!h->asset);
}

BL_TEST_GUILESS_MAIN(test_nexo_assets)
#include "test_nexo_assets.moc"
