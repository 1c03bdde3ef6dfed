/*
 * Exercises the credential store that keeps session tokens in the desktop keyring, together with
 * the plain keychain entry and the store shared by the whole process. Small helpers turn the
 * callback-style calls into waiting ones, so most tests read as straight sequences, while the
 * tests about timing and a deleted context call the store directly. The tests share a service name
 * unique to the run; initTestCase probes the keyring under it, and cleanup empties two session
 * keys after each test. A test that swaps the process-wide store hands it back by setting null.
 */
#include "async_result.h"
#include "bl_test_main.h"
#include "connector/nexo_client.h"
#include "connector/nexo_keychain_credential_store.h"
#include "connector/nexo_keychain_entry.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"

#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUuid>

using bl::test::await_done;
using bl::test::await_result;
using vel::nexo::credential_store;
using vel::nexo::keychain_credential_store;
using vel::nexo::keychain_entry;
using vel::nexo::session_tokens;

namespace {

// An empty optional is how a missing entry shows up here; the tests rely on it to prove a removal.
std::optional<session_tokens> read(credential_store& store, const QString& key, const QString& name)
{
    return await_result<std::optional<session_tokens>>(
        [&](QObject* context, auto done) { store.read(key, name, context, done); });
}

bool write(credential_store& store, const QString& key, const QString& name, const session_tokens& tokens)
{
    return await_result<bool>([&](QObject* context, auto done) { store.write(key, name, tokens, context, done); });
}

// The store's removal goes through await_done instead of await_result<bool>, so true says nothing
// about whether an entry existed; the entry overload further down does receive a bool.
bool remove(credential_store& store, const QString& key, const QString& name)
{
    return await_done([&](QObject* context, auto done) { store.remove(key, name, context, done); });
}

QStringList names(credential_store& store, const QString& key)
{
    return await_result<QStringList>([&](QObject* context, auto done) { store.session_names(key, context, done); });
}

// Entry calls take no context object, only a callback, so the context that await_result offers
// stays unnamed in the entry overloads.
bool write(const keychain_entry& entry, const QByteArray& secret)
{
    return await_result<bool>([&](QObject*, auto done) { entry.write(secret, done); });
}

std::optional<QByteArray> read(const keychain_entry& entry)
{
    return await_result<std::optional<QByteArray>>([&](QObject*, auto done) { entry.read(done); });
}

bool remove(const keychain_entry& entry)
{
    return await_result<bool>([&](QObject*, auto done) { entry.remove(done); });
}

} // namespace

// Runs against the session's real keyring (the test script unlocks one).
class test_nexo_keychain_store : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void write_replace_read_remove();
    void index_lists_the_names_of_one_key();
    void replace_leaves_exactly_the_given_sessions();
    void entries_of_one_key_stay_apart_from_anothers();
    void plain_entry_holds_any_secret();
    void calls_return_at_once_and_answer_in_order();
    void gone_context_hears_nothing();
    void process_store_is_the_keychain_until_replaced();

private:
    // A service of its own, so runs side by side never see each other's entries.
    QString service =
        QStringLiteral("Brightloom test %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
};

// Qt Test runs this once before the tests. The probe has to be a write: a read that comes back
// empty could not tell a missing entry from a missing keyring.
void test_nexo_keychain_store::initTestCase()
{
    keychain_entry probe(service, QStringLiteral("probe"));
    if (!write(probe, "x")) {
        // The test script always provides a keyring; only a bare run may lack one.
        if (qEnvironmentVariableIsSet("BL_IN_TEST_SESSION"))
            QFAIL("The test session's keyring cannot be written.");
        // A skip inside initTestCase skips every test of the class, not just this function.
        QSKIP("No unlocked keyring on this session bus.");
    }
    // The probe is a bare entry outside the session keys that cleanup empties, so it has to be
    // removed here.
    remove(probe);
}

// Runs after each test. Replacing a key's sessions with an empty map deletes them all, and a new
// store object can do so because entries are found by service name. A test that writes under a key
// not listed here must remove its entry itself.
void test_nexo_keychain_store::cleanup()
{
    keychain_credential_store store(service);
    for (const QString& key :
         {QStringLiteral("nexo/session_state"), QStringLiteral("other/nexo/session_state")})
        QVERIFY(await_result<bool>([&](QObject* context, auto done) { store.replace(key, {}, context, done); }));
}

void test_nexo_keychain_store::write_replace_read_remove()
{
    keychain_credential_store store(service);
    const QString key = QStringLiteral("nexo/session_state");
    // Must come before the first write: it shows that the entry read later was made by this test.
    QVERIFY(!read(store, key, "nexo"));
    QVERIFY(write(store, key, "nexo", {"access-1", "refresh-1"}));
    // The empty refresh token checks that a write replaces the whole pair. If empty values were
    // skipped, the later read would return "access-2" with the stale "refresh-1".
    QVERIFY(write(store, key, "nexo", {"access-2", ""}));

    // A second store object reads what the first wrote: it lives in the keyring.
    keychain_credential_store second(service);
    const auto tokens = read(second, key, "nexo");
    QVERIFY(tokens);
    QCOMPARE(tokens->access_token, QStringLiteral("access-2"));
    QCOMPARE(tokens->refresh_token, QString());

    QVERIFY(remove(store, key, "nexo"));
    QVERIFY(!read(store, key, "nexo"));
    QVERIFY(remove(store, key, "nexo")); // removing a missing entry is harmless
    // Removing the entry must also take its name out of the index, or the key would keep listing a
    // session that cannot be read.
    QVERIFY(names(store, key).isEmpty());
}

void test_nexo_keychain_store::index_lists_the_names_of_one_key()
{
    keychain_credential_store store(service);
    const QString key = QStringLiteral("nexo/session_state");
    QVERIFY(write(store, key, "nexo", {"a", "r"}));
    QVERIFY(write(store, key, "0b7d2c4e-connection", {"b", "s"}));
    // Writing "nexo" a second time must neither add a second index entry nor move the first. After
    // nexo, 0b7d2c4e-connection, nexo the list is still nexo, 0b7d2c4e-connection.
    QVERIFY(write(store, key, "nexo", {"c", "t"}));
    QCOMPARE(names(store, key), (QStringList{"nexo", "0b7d2c4e-connection"}));

    QVERIFY(remove(store, key, "nexo"));
    QCOMPARE(names(store, key), QStringList{"0b7d2c4e-connection"});
}

void test_nexo_keychain_store::replace_leaves_exactly_the_given_sessions()
{
    keychain_credential_store store(service);
    const QString key = QStringLiteral("nexo/session_state");
    QVERIFY(write(store, key, "nexo", {"old", "r"}));
    QVERIFY(write(store, key, "gone-connection", {"g", "s"}));
    // Covers the three cases of a replace at once: "nexo" exists and is overwritten,
    // "kept-connection" is new and is added, and "gone-connection" is absent from the map and is
    // deleted.
    const QMap<QString, session_tokens> sessions{{"nexo", {"new", "r2"}}, {"kept-connection", {"k", ""}}};
    QVERIFY(await_result<bool>([&](QObject* context, auto done) { store.replace(key, sessions, context, done); }));
    QCOMPARE(read(store, key, "nexo")->access_token, QStringLiteral("new"));
    QCOMPARE(read(store, key, "kept-connection")->access_token, QStringLiteral("k"));
    QVERIFY(!read(store, key, "gone-connection"));
    QStringList listed = names(store, key);
    // Sorted first, so the check holds whatever order the index has after a replace.
    listed.sort();
    QCOMPARE(listed, (QStringList{"kept-connection", "nexo"}));
}

void test_nexo_keychain_store::entries_of_one_key_stay_apart_from_anothers()
{
    keychain_credential_store store(service);
    // Names that would collide if the two parts were simply joined.
    QVERIFY(write(store, "nexo/session_state", "a:b", {"first", ""}));
    // Joined with a colon, both pairs would become "nexo/session_state:a:b", and this write would
    // overwrite "first".
    QVERIFY(write(store, "nexo/session_state:a", "b", {"second", ""}));
    // This key ends with the whole text of the first key, so matching on part of a key would mix
    // the two lists.
    QVERIFY(write(store, "other/nexo/session_state", "nexo", {"third", ""}));
    QCOMPARE(read(store, "nexo/session_state", "a:b")->access_token, QStringLiteral("first"));
    QCOMPARE(read(store, "nexo/session_state:a", "b")->access_token, QStringLiteral("second"));
    QCOMPARE(names(store, "nexo/session_state"), QStringList{"a:b"});
    QCOMPARE(names(store, "other/nexo/session_state"), QStringList{"nexo"});
    // cleanup does not cover this key, so the entry is removed by hand.
    QVERIFY(remove(store, "nexo/session_state:a", "b"));
}

void test_nexo_keychain_store::plain_entry_holds_any_secret()
{
    const keychain_entry entry(service, QStringLiteral("myvel_token"));
    // The explicit length keeps the zero byte after "t", where a plain C string would end. The 9
    // counts eight bytes of text plus the literal's terminator, so the secret also ends in a zero
    // byte.
    const QByteArray secret("t\0ken \xc3\xa4", 9);
    QVERIFY(write(entry, secret));
    // Reads through a second entry object, so the secret must be found by service and name alone.
    QCOMPARE(read(keychain_entry(service, QStringLiteral("myvel_token"))), std::optional<QByteArray>(secret));
    QVERIFY(remove(entry));
    QVERIFY(!read(entry));
    QVERIFY(remove(entry));
}

// Saving a session state waits for nothing: the caller's thread handles no
// event inside the call, and the store's answers come later, in call order.
void test_nexo_keychain_store::calls_return_at_once_and_answer_in_order()
{
    // save_session_state takes no store argument and uses the process-wide one, so that one is
    // pointed at the test's own service first.
    vel::nexo::set_process_credential_store(std::make_unique<keychain_credential_store>(service));
    const QString key = QStringLiteral("nexo/session_state");
    vel::nexo::client c;
    c.init_nexo_session(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("first-access"),
                        QStringLiteral("first-refresh"));
    // The state is taken before the tokens change, which gives two different snapshots to save in
    // a known order.
    const QVariantMap first = c.session_state();
    c.set_nexo_session(QStringLiteral("second-access"), QStringLiteral("second-refresh"), 3600);
    const QVariantMap second = c.session_state();

    bool other_event_ran = false;
    // A zero timer fires as soon as events are handled. If either save ran a nested event loop,
    // the flag would already be true at the check below.
    QTimer::singleShot(0, this, [&] { other_event_ran = true; });
    QStringList answers;
    QSettings settings;
    vel::nexo::save_session_state(settings, key, first, this, [&](bool ok) { answers << QString("first %1").arg(ok); });
    vel::nexo::save_session_state(settings, key, second, this, [&](bool ok) { answers << QString("second %1").arg(ok); });
    QVERIFY(!other_event_ran);
    QVERIFY(answers.isEmpty());
    // Only now does the event loop run. A true answer is formatted as 1, so "first 1" means that
    // the first save succeeded.
    QTRY_COMPARE(answers, (QStringList{"first 1", "second 1"}));
    QVERIFY(other_event_ran);

    const QVariantMap loaded = await_result<QVariantMap>(
        [&](QObject* context, auto done) { vel::nexo::load_session_state(settings, key, context, done); });
    // The token of the second save shows that the writes themselves, and not just their answers,
    // kept the call order.
    QCOMPARE(loaded.value("nexo").toMap().value("access_token").toString(), QStringLiteral("second-access"));
    vel::nexo::set_process_credential_store(nullptr);
}

void test_nexo_keychain_store::gone_context_hears_nothing()
{
    keychain_credential_store store(service);
    int answers = 0;
    auto* context = new QObject;
    store.write("nexo/session_state", "nexo", {"a", "r"}, context, [&](bool) { ++answers; });
    store.read("nexo/session_state", "nexo", context, [&](const std::optional<session_tokens>&) { ++answers; });
    // No event has been handled since the two calls, so both answers are still outstanding when
    // their context goes away.
    delete context;
    // The write still happens; only its answer is dropped.
    QCOMPARE(read(store, "nexo/session_state", "nexo")->access_token, QStringLiteral("a"));
    // Checked after the waiting read above, which ran the event loop and so gave the earlier
    // answers their chance to arrive.
    QCOMPARE(answers, 0);
}

void test_nexo_keychain_store::process_store_is_the_keychain_until_replaced()
{
    using namespace vel::nexo;
    // The cast gives null for any other store type. It also depends on earlier tests having
    // restored the default store.
    QVERIFY(dynamic_cast<keychain_credential_store*>(&process_credential_store()));
    set_process_credential_store(std::make_unique<memory_credential_store>());
    QVERIFY(write(process_credential_store(), "k", "n", {"a", "r"}));
    QCOMPARE(names(process_credential_store(), "k"), QStringList{"n"});
    set_process_credential_store(nullptr);
    QVERIFY(dynamic_cast<keychain_credential_store*>(&process_credential_store()));
    // The session "n" went to the memory store only, so the keychain must not list it.
    QVERIFY(names(process_credential_store(), "k").isEmpty());
}

BL_TEST_GUILESS_MAIN(test_nexo_keychain_store)
#include "test_nexo_keychain_store.moc"
