#include "bl_test_main.h"
#include "nexo_keychain_credential_store.h"
#include "nexo_memory_credential_store.h"
#include "nexo_process_credential_store.h"

#include <QTest>
#include <QUuid>

using vel::nexo::keychain_credential_store;
using vel::nexo::keychain_entry;
using vel::nexo::session_tokens;

// Runs against the session's real keyring (the test script unlocks one).
class test_nexo_keychain_store : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void write_replace_read_remove();
    void index_lists_the_names_of_one_key();
    void entries_of_one_key_stay_apart_from_anothers();
    void plain_entry_holds_any_secret();
    void process_store_is_the_keychain_until_replaced();

private:
    // A service of its own, so runs side by side never see each other's entries.
    QString service =
        QStringLiteral("Brightloom test %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
};

void test_nexo_keychain_store::initTestCase()
{
    keychain_entry probe(service, QStringLiteral("probe"));
    if (!probe.write("x")) {
        // The test script always provides a keyring; only a bare run may lack one.
        if (qEnvironmentVariableIsSet("BL_IN_TEST_SESSION"))
            QFAIL("The test session's keyring cannot be written.");
        QSKIP("No unlocked keyring on this session bus.");
    }
    probe.remove();
}

void test_nexo_keychain_store::cleanup()
{
    keychain_credential_store store(service);
    for (const QString& key :
         {QStringLiteral("nexo/session_state"), QStringLiteral("other/nexo/session_state")})
        for (const QString& name : store.session_names(key))
            store.remove(key, name);
}

void test_nexo_keychain_store::write_replace_read_remove()
{
    keychain_credential_store store(service);
    const QString key = QStringLiteral("nexo/session_state");
    QVERIFY(!store.read(key, "nexo"));
    QVERIFY(store.write(key, "nexo", {"access-1", "refresh-1"}));
    QVERIFY(store.write(key, "nexo", {"access-2", ""}));

    // A second store object reads what the first wrote: it lives in the keyring.
    const auto tokens = keychain_credential_store(service).read(key, "nexo");
    QVERIFY(tokens);
    QCOMPARE(tokens->access_token, QStringLiteral("access-2"));
    QCOMPARE(tokens->refresh_token, QString());

    store.remove(key, "nexo");
    QVERIFY(!store.read(key, "nexo"));
    store.remove(key, "nexo"); // removing a missing entry is harmless
    QVERIFY(store.session_names(key).isEmpty());
}

void test_nexo_keychain_store::index_lists_the_names_of_one_key()
{
    keychain_credential_store store(service);
    const QString key = QStringLiteral("nexo/session_state");
    QVERIFY(store.write(key, "nexo", {"a", "r"}));
    QVERIFY(store.write(key, "0b7d2c4e-connection", {"b", "s"}));
    QVERIFY(store.write(key, "nexo", {"c", "t"}));
    QCOMPARE(store.session_names(key), (QStringList{"nexo", "0b7d2c4e-connection"}));

    store.remove(key, "nexo");
    QCOMPARE(store.session_names(key), QStringList{"0b7d2c4e-connection"});
}

void test_nexo_keychain_store::entries_of_one_key_stay_apart_from_anothers()
{
    keychain_credential_store store(service);
    // Names that would collide if the two parts were simply joined.
    QVERIFY(store.write("nexo/session_state", "a:b", {"first", ""}));
    QVERIFY(store.write("nexo/session_state:a", "b", {"second", ""}));
    QVERIFY(store.write("other/nexo/session_state", "nexo", {"third", ""}));
    QCOMPARE(store.read("nexo/session_state", "a:b")->access_token, QStringLiteral("first"));
    QCOMPARE(store.read("nexo/session_state:a", "b")->access_token, QStringLiteral("second"));
    QCOMPARE(store.session_names("nexo/session_state"), QStringList{"a:b"});
    QCOMPARE(store.session_names("other/nexo/session_state"), QStringList{"nexo"});
    store.remove("nexo/session_state:a", "b");
}

void test_nexo_keychain_store::plain_entry_holds_any_secret()
{
    const keychain_entry entry(service, QStringLiteral("myvel_token"));
    const QByteArray secret("t\0ken \xc3\xa4", 9);
    QVERIFY(entry.write(secret));
    QCOMPARE(keychain_entry(service, QStringLiteral("myvel_token")).read(),
             std::optional<QByteArray>(secret));
    QVERIFY(entry.remove());
    QVERIFY(!entry.read());
    QVERIFY(entry.remove());
}

void test_nexo_keychain_store::process_store_is_the_keychain_until_replaced()
{
    using namespace vel::nexo;
    QVERIFY(dynamic_cast<keychain_credential_store*>(&process_credential_store()));
    set_process_credential_store(std::make_unique<memory_credential_store>());
    QVERIFY(process_credential_store().write("k", "n", {"a", "r"}));
    QCOMPARE(process_credential_store().session_names("k"), QStringList{"n"});
    set_process_credential_store(nullptr);
    QVERIFY(dynamic_cast<keychain_credential_store*>(&process_credential_store()));
    QVERIFY(process_credential_store().session_names("k").isEmpty());
}

BL_TEST_GUILESS_MAIN(test_nexo_keychain_store)
#include "test_nexo_keychain_store.moc"
