/*
 * Checks that the keychain store and a plain entry fail cleanly when the keyring cannot be
 * reached, and that a failed save leaves no token on disk. main redirects the session bus before
 * the application object exists. The first test tries to save recognisable tokens, then the second
 * searches the temporary home for the access token. Their declaration order matters, because Qt
 * Test runs slots in that order and the search proves nothing before a write was tried.
 */
#include "async_result.h"
#include "connector/nexo_keychain_credential_store.h"
#include "connector/nexo_keychain_entry.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using vel::nexo::keychain_credential_store;
using vel::nexo::keychain_entry;

// The keychain with no Secret Service to talk to: this process's session bus
// address leads nowhere.
class test_nexo_keychain_unavailable : public QObject
{
    Q_OBJECT

private slots:
    void writes_fail_and_reads_are_empty();
    void no_file_under_home_holds_the_token();
};

void test_nexo_keychain_unavailable::writes_fail_and_reads_are_empty()
{
    using bl::test::await_result;
    keychain_credential_store store;
    const QString key = QStringLiteral("nexo/session_state");
    QVERIFY(!await_result<bool>([&](QObject* context, auto done) {
        store.write(key, "nexo", {"secret-access-7f3a", "secret-refresh-7f3a"}, context, done);
    }));
    QVERIFY(!await_result<std::optional<vel::nexo::session_tokens>>(
        [&](QObject* context, auto done) { store.read(key, "nexo", context, done); }));
    QVERIFY(await_result<QStringList>([&](QObject* context, auto done) { store.session_names(key, context, done); })
                .isEmpty());
    // Removal still has to report completion without a keyring, or a caller waiting for it would
    // hang.
    QVERIFY(bl::test::await_done([&](QObject* context, auto done) { store.remove(key, "nexo", context, done); }));

    const keychain_entry entry(keychain_credential_store::default_service, "myvel_token");
    QVERIFY(!await_result<bool>([&](QObject*, auto done) { entry.write("secret-access-7f3a", done); }));
    QVERIFY(!await_result<std::optional<QByteArray>>([&](QObject*, auto done) { entry.read(done); }));
}

void test_nexo_keychain_unavailable::no_file_under_home_holds_the_token()
{
    // Hidden is needed because settings often live in dot directories, which the iterator would
    // otherwise not enter.
    QDirIterator it(bl::test::temporary_home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("secret-access-7f3a"), qPrintable(file.fileName()));
    }
}

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    // Set before anything connects to the bus, since a connection already made would not follow a
    // later change.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brightloom-test-bus");
    keychain_entry::wait_ms = 5000;
    QCoreApplication app(argc, argv);
    test_nexo_keychain_unavailable tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_nexo_keychain_unavailable.moc"
