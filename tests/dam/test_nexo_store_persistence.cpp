/*
 * Checks what nexo_store keeps in QSettings between runs: the browse state, the recent folders and
 * the recent searches, along with the calls that resolve and reopen a remembered folder. Tests
 * that need earlier data put JSON text under the store's settings keys before they first call
 * f.store() or f.restore(), then compare the store's members and the text written back. Changes to
 * the browse state go out through a delayed timer, found by its object name browse_state_save,
 * while the recent lists must be in the settings as soon as the call returns. The version number
 * in the text decides whether it is replaced or left alone.
 */
#include "bl_test_main.h"
#include "nexo_store_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace bl::test;

// Lets the last test read the spied signal argument back with value<nexo_store::cloud_error>().
Q_DECLARE_METATYPE(nexo_store::cloud_error)

namespace {

// A missing key, broken JSON or a top-level array all give an empty object, so a version read from
// it is 0 and a comparison fails instead of crashing.
QJsonObject stored(const QString& key)
{
    return QJsonDocument::fromJson(QSettings().value(key).toString().toUtf8()).object();
}

void store_text(const QString& key, const QByteArray& json)
{
    QSettings().setValue(key, QString::fromUtf8(json));
}

// recent_json(5) gives folder "f5" with the path "Root > F5". The names are joined in one string,
// so the name list of a loaded entry has to come from splitting it.
QJsonObject recent_json(int n, const QString& connection = "a1")
{
    return QJsonObject{{"provider_id", "archive"},
                       {"connection_id", connection},
                       {"folder_id", QString("f%1").arg(n)},
                       {"folder_path", QString("Root > F%1").arg(n)}};
}

} // namespace

// QtTest calls the private slots as test functions. A slot named like a test plus _data fills the
// table, and the test then runs once for each row.
class test_nexo_store_persistence : public QObject
{
    Q_OBJECT

private slots:
    void browse_state_round_trip_writes_only_what_is_set();
    void older_and_newer_browse_states_data();
    void older_and_newer_browse_states();
    void provider_as_last_connection_opens_its_connection();
    void changes_within_the_delay_write_once();
    void pending_save_is_written_at_the_end();
    void stale_recent_folders_are_replaced_at_once_data();
    void stale_recent_folders_are_replaced_at_once();
    void recent_folders_load_whole_and_add_keeps_ten();
    void recent_searches_keep_one_spelling_first();
    void ids_for_names_fills_what_it_knows();
    void recent_folder_of_a_deleted_connection_is_dropped();
};

void test_nexo_store_persistence::browse_state_round_trip_writes_only_what_is_set()
{
    nexo_store_fixture f;
    // The text mixes entries to keep and entries to drop: a2 has an empty provider_id, a1 has
    // blank and nexo-path: folder ids and an order of 0, and a3 has neither folders nor a tree.
    store_text(nexo_store::browse_state_settings_key,
               R"({"version":3,"last_provider":"a1","dams":{
                   "a1":{"provider_id":"archive","last_folder_id":"f2","custom_name":"","order":0,
                         "expanded_folders":["f1","","nexo-path:x"],
                         "folder_tree":{"root":[{"id":"f1","name":"One"},{"id":"","name":"skip"}],"":[]}},
                   "a2":{"provider_id":"","last_folder_id":"x"},
                   "a3":{"provider_id":"vault","custom_name":"Mine","order":4}}})");
    nexo_store& store = f.store();
    store.restore_saved_state();
    QCOMPARE(store.dams().size(), 2);
    // The blank id and the nexo-path: id are filtered out while loading, so of three expanded
    // folders f1 is left.
    QCOMPARE(store.dams()["a1"].expanded_folders, QSet<QString>{"f1"});
    QCOMPARE(store.dams()["a1"].folder_tree.value("root").size(), 1);
    // No event loop has run since the restore, so the open connection comes from last_provider
    // alone and not from a server answer.
    QCOMPARE(store.open_connection_id(), QStringLiteral("a1"));
    // Writes directly, so the test does not depend on the save timer.
    store.write_browse_state();

    const QString text = QSettings().value(nexo_store::browse_state_settings_key).toString();
    // The text must be compact JSON. Looking for a space works because none of the names that are
    // kept contains one.
    QVERIFY(!text.contains(' ') && !text.contains('\n'));
    const QJsonObject object = stored(nexo_store::browse_state_settings_key);
    QCOMPARE(object.value("version").toInt(), 3);
    QCOMPARE(object.value("last_provider").toString(), QStringLiteral("a1"));
    const QJsonObject dams = object.value("dams").toObject();
    // QJsonObject returns its keys sorted, so the expected order does not depend on the order of
    // writing.
    QCOMPARE(dams.keys(), (QStringList{"a1", "a3"}));
    const QJsonObject a1 = dams.value("a1").toObject();
    QVERIFY(!a1.contains("custom_name"));
    QCOMPARE(a1.value("order").toInt(), 5); // placed after the stored 4
    QCOMPARE(a1.value("last_folder_id").toString(), QStringLiteral("f2"));
    QCOMPARE(dams.value("a3").toObject().value("custom_name").toString(), QStringLiteral("Mine"));
    // A stored order above 0 stays as it is; a1 came with 0 and was therefore given a new place.
    QCOMPARE(dams.value("a3").toObject().value("order").toInt(), 4);
    // The tree is written even for a3, which was loaded without one.
    QVERIFY(dams.value("a3").toObject().value("folder_tree").isObject());
}

void test_nexo_store_persistence::older_and_newer_browse_states_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("rewritten");
    QTest::addColumn<QString>("last");
    // Shared by the three rows with an object. The rows whose version is below 3 or absent are
    // stale, and the test expects their replacement to hold no connections at all.
    const QByteArray dams = R"("dams":{"a1":{"provider_id":"archive"}})";
    QTest::newRow("version 2") << QByteArray(R"({"version":2,"last_provider":"a1",)" + dams + "}") << true
                               << "";
    QTest::newRow("no version") << QByteArray(R"({"last_provider":"a1",)" + dams + "}") << true << "";
    QTest::newRow("version 4") << QByteArray(R"({"version":4,"last_provider":"a1",)" + dams + "}") << false
                               << "a1"; // read, not a known connection
    // Text that is no JSON object loads nothing, but it does not count as stale either, so it
    // stays in the settings.
    QTest::newRow("not an object") << QByteArray("[1]") << false << "";
}

void test_nexo_store_persistence::older_and_newer_browse_states()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, rewritten);
    nexo_store_fixture f;
    f.client->clear_nexo_session(); // no restore: only the stored state counts
    store_text(nexo_store::browse_state_settings_key, json);
    nexo_store& store = f.store();
    store.restore_saved_state();
    QVERIFY(store.dams().isEmpty());
    // Runs the loader a second time on the same text. The save waits for the event loop, which has
    // not run since the restore, so the row's own text is still stored.
    bool stale = false;
    const auto loaded =
        nexo_store_state::load_browse_state(QSettings(), nexo_store::browse_state_settings_key, stale);
    QCOMPARE(stale, rewritten);
    // A load without a result counts as an empty last_provider, which is what the stale rows and
    // the array row expect.
    QTEST(loaded ? loaded->last_provider : QString(), "last");
    // Looked up by object name, so renaming the timer breaks this test. A timer that is not found
    // counts as not active.
    const QTimer* save = store.findChild<QTimer*>("browse_state_save");
    QCOMPARE(save && save->isActive(), rewritten);
    if (rewritten) {
        QTRY_COMPARE(stored(nexo_store::browse_state_settings_key).value("version").toInt(), 3);
        QCOMPARE(stored(nexo_store::browse_state_settings_key).value("dams").toObject().size(), 0);
    }
}

void test_nexo_store_persistence::provider_as_last_connection_opens_its_connection()
{
    nexo_store_fixture f;
    f.add_connection("v1", "vault");
    // Here last_provider holds a provider id and not a key under dams. The entry with that
    // provider is v1, so v1 opens although a1 has the lower order.
    store_text(nexo_store::browse_state_settings_key,
               R"({"version":3,"last_provider":"vault","dams":{"a1":{"provider_id":"archive","order":1},
                   "v1":{"provider_id":"vault","order":2}}})");
    f.restore();
    QCOMPARE(f.store().open_connection_id(), QStringLiteral("v1"));
    QCOMPARE(f.store().open_provider_id(), QStringLiteral("vault"));
}

void test_nexo_store_persistence::changes_within_the_delay_write_once()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.restore();
    nexo_store& store = f.store();
    QTimer* save = store.findChild<QTimer*>("browse_state_save");
    QVERIFY(save);
    // A save started by the restore has to finish first, or the isActive() check below could pass
    // because of it.
    QTRY_VERIFY(!save->isActive());
    // Ten seconds is long enough that the timer cannot fire on its own between the two changes and
    // the checks.
    store.set_save_delay(10000);
    store.set_connection_name("a1", "First");
    store.set_connection_name("a1", "Second");
    QVERIFY(save->isActive());
    QVERIFY(!QSettings().value(nexo_store::browse_state_settings_key).toString().contains("Second"));
    QCOMPARE(save->remainingTime() > 5000, true); // restarted by the second change
    // Shortens the pending save so the test need not wait out the long delay. The timer must also
    // stay stopped after it has fired.
    save->setInterval(10);
    save->start();
    QTRY_VERIFY(QSettings().value(nexo_store::browse_state_settings_key).toString().contains("Second"));
    QVERIFY(!save->isActive());
}

void test_nexo_store_persistence::pending_save_is_written_at_the_end()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.restore();
    f.store().set_save_delay(10000);
    f.store().set_connection_name("a1", "Kept at quit");
    // Destroys the store while its ten second save is still pending. The settings are read on the
    // next line without running the event loop, so the write has to happen during this reset. No
    // reference to the store is held, as it would dangle from here on.
    f.made.reset();
    QVERIFY(QSettings().value(nexo_store::browse_state_settings_key).toString().contains("Kept at quit"));
}

void test_nexo_store_persistence::stale_recent_folders_are_replaced_at_once_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("version 0") << QByteArray(
                                      R"({"version":0,"folders":[{"provider_id":"p","folder_id":"f"}]})")
                               << true;
    QTest::newRow("no version") << QByteArray(R"({"folders":[{"provider_id":"p","folder_id":"f"}]})") << true;
    // Unlike the browse state, recent folders that cannot be parsed are replaced, not left in
    // place.
    QTest::newRow("not JSON") << QByteArray("garbage") << true;
    QTest::newRow("version 2") << QByteArray(
                                      R"({"version":2,"folders":[{"provider_id":"p","folder_id":"f"}]})")
                               << false;
}

void test_nexo_store_persistence::stale_recent_folders_are_replaced_at_once()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, rewritten);
    nexo_store_fixture f;
    store_text(nexo_store::recent_folders_settings_key, json);
    nexo_store& store = f.store();
    // Empty in the version 2 row as well: newer text is not read, but it is not overwritten.
    QVERIFY(store.recent_folders().isEmpty());
    const QString now = QSettings().value(nexo_store::recent_folders_settings_key).toString();
    // The object's keys are sorted, so "folders" comes before "version" and the text can be
    // compared exactly. No event loop ran, so this write does not go through a delay.
    QCOMPARE(now, rewritten ? QStringLiteral(R"({"folders":[],"version":1})") : QString::fromUtf8(json));
}

void test_nexo_store_persistence::recent_folders_load_whole_and_add_keeps_ten()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    QJsonArray folders;
    for (int i = 0; i < 12; ++i)
        folders.append(recent_json(i));
    // An entry in the older form: connection_id is empty and the connection stands under dam_id.
    // Its path also has a blank part, which must vanish when the names are split.
    QJsonObject legacy = recent_json(99, "");
    legacy.insert("dam_id", "a1");
    legacy.insert("folder_path", "Root > Docs >  > 2024");
    folders.append(legacy);
    store_text(
        nexo_store::recent_folders_settings_key,
        QJsonDocument(QJsonObject{{"version", 1}, {"folders", folders}}).toJson(QJsonDocument::Compact));
    f.restore();
    nexo_store& store = f.store();
    // Loading does not cut the list: f0 to f11 and the older entry make 13. The limit of ten
    // applies when a folder is added.
    QCOMPARE(store.recent_folders().size(), 13);
    QCOMPARE(store.recent_folders().last().connection_id, QStringLiteral("a1"));
    QCOMPARE(store.recent_folders().last().folder_name_path, (QStringList{"Root", "Docs", "2024"}));

    QSignalSpy changes(&store, &nexo_store::recent_folders_changed);
    // f5 is already listed, so it moves to the front instead of appearing twice. That alone would
    // leave 13 entries, which are then cut to 10. No connection is passed, and the entry gets a1.
    store.add_recent_folder("archive", "f5", "Root > F5");
    QCOMPARE(changes.size(), 1);
    QCOMPARE(store.recent_folders().size(), 10);
    QCOMPARE(store.recent_folders().first().folder_id, QStringLiteral("f5"));
    QCOMPARE(store.recent_folders().first().connection_id, QStringLiteral("a1"));
    QCOMPARE(store.recent_folders().first().folder_name_path, (QStringList{"Root", "F5"}));
    QCOMPARE(std::count_if(store.recent_folders().cbegin(), store.recent_folders().cend(),
                           [](const auto& r) { return r.folder_id == "f5"; }),
             1);
    const QJsonArray saved = stored(nexo_store::recent_folders_settings_key).value("folders").toArray();
    QCOMPARE(saved.size(), 10);
    QVERIFY(!QSettings().value(nexo_store::recent_folders_settings_key).toString().contains("dam_id"));
}

void test_nexo_store_persistence::recent_searches_keep_one_spelling_first()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    QJsonArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(QString("s%1").arg(i));
    store_text(
        nexo_store::recent_searches_settings_key,
        QJsonDocument(QJsonObject{{"a1", twelve}, {"gone", QJsonArray{"x"}}}).toJson(QJsonDocument::Compact));
    f.restore();
    nexo_store& store = f.store();
    // Searches, unlike folders, are cut to ten while loading: 12 stored, 10 kept.
    QCOMPARE(store.recent_searches().value("a1").size(), 10);
    QVERIFY(!store.recent_searches().contains("gone")); // no such connection

    // The two spellings differ in case alone, so the second replaces the first and the newer
    // spelling leads the list. The third search is limited to the open folder and is not
    // remembered.
    store.remember_search("cat", nexo_store::search_scope::connection);
    store.remember_search("Cat", nexo_store::search_scope::connection);
    store.remember_search("bar only", nexo_store::search_scope::open_folder);
    const QStringList list = store.recent_searches().value("a1");
    QCOMPARE(list.size(), 10);
    QCOMPARE(list.first(), QStringLiteral("Cat"));
    QCOMPARE(list.filter(QRegularExpression("^cat$", QRegularExpression::CaseInsensitiveOption)).size(), 1);
    QVERIFY(!list.contains("bar only"));
    QCOMPARE(stored(nexo_store::recent_searches_settings_key).value("a1").toArray().first().toString(),
             QStringLiteral("Cat"));
}

void test_nexo_store_persistence::ids_for_names_fills_what_it_knows()
{
    nexo_store_fixture f;
    nexo_store& store = f.store();
    const QStringList names{"Root", "Docs", "2024"};
    // With no known ids, the first name gets "root" and the last gets the folder's own id; the
    // unknown middle stays empty, so the result still has one id per name.
    QCOMPARE(store.ids_for_names(names, "f24", {}), (QStringList{"root", "", "f24"}));
    QCOMPARE(store.ids_for_names(names, "f24", {"root", "docs", "f24"}),
             (QStringList{"root", "docs", "f24"}));
    // A nexo-path: id is a substitute and not a usable id, so it is blanked like an unknown one.
    QCOMPARE(store.ids_for_names(names, "f24", {"root", "nexo-path:Docs", "f24"}),
             (QStringList{"root", "", "f24"}));
    // Without names there is nothing to line the ids up with, and the given ids come back
    // unchanged.
    QCOMPARE(store.ids_for_names({}, "f24", {"x"}), QStringList{"x"});
}

void test_nexo_store_persistence::recent_folder_of_a_deleted_connection_is_dropped()
{
    nexo_store_fixture f;
    f.add_connection("a1", "archive");
    f.restore();
    nexo_store& store = f.store();
    QSignalSpy errors(&store, &nexo_store::cloud_error_occurred);
    // The last argument names a connection the store does not have. The error must arrive within
    // the call, and no recent folder may stay pending, or it could still be opened later.
    store.open_recent_folder("archive", "f1", {"root", "f1"}, "Root > F1", "deleted");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0][0].value<nexo_store::cloud_error>(), nexo_store::cloud_error::dam_not_available);
    QVERIFY(store.pending_recent_folder().provider_id.isEmpty());

    // The same folder under an existing connection opens at once, and the error count stays at
    // one.
    store.open_recent_folder("archive", "f1", {"root", "f1"}, "Root > F1", "a1");
    QCOMPARE(store.open_folder_id(), QStringLiteral("f1"));
    QCOMPARE(errors.size(), 1);
}

// The .moc included below is needed because a class with Q_OBJECT is declared in a .cpp file.
BL_TEST_MAIN(test_nexo_store_persistence)
#include "test_nexo_store_persistence.moc"
