#include "bl_test_main.h"

#include "platform/logind_power_backend.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <poll.h>
#include <unistd.h>

namespace {

const QString login_service = QStringLiteral("org.freedesktop.login1");
const QString login_path = QStringLiteral("/org/freedesktop/login1");
const QString login_manager = QStringLiteral("org.freedesktop.login1.Manager");

// Stands in for logind on a private bus. Each lock handed out is the write end of a pipe; the read
// end kept here sees the hang-up once the client has closed its copy.
class fake_logind : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct lock
    {
        QString what;
        QString mode;
        int read_end;
    };

    // Atomic, because the test thread sets it while the service thread reads it.
    std::atomic<bool> silent{false}; // leaves every call unanswered

    // Returns a copy taken under the mutex, as Inhibit may add to the list on the service thread
    // at the same time.
    QList<lock> locks() const
    {
        QMutexLocker guard(&mutex);
        return handed_out;
    }

    // Polls without waiting. Nothing is ever written to the pipe, so a result of 0 means that a
    // write end is still open; once the last one is closed, the hang-up makes poll return 1.
    static bool held(const lock& l)
    {
        pollfd p{l.read_end, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

public slots:
    // Exported on the bus as the method Inhibit, so its name and parameter types are part of the
    // interface. Who asks and why are ignored.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
    {
        if (silent) {
            // Tells Qt not to reply on its own when the slot returns. As no reply is sent later
            // either, the caller runs into its time-out.
            setDelayedReply(true);
            return {};
        }
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        // The original must be closed here: a write end left open in this process would prevent
        // the hang-up, and the lock would look held after the client let go.
        QDBusUnixFileDescriptor out(fds[1]); // keeps its own duplicate
        ::close(fds[1]);
        QMutexLocker guard(&mutex);
        handed_out.append({what, mode, fds[0]});
        return out;
    }

private:
    mutable QMutex mutex;
    QList<lock> handed_out;
};

QList<fake_logind::lock> held_locks(const fake_logind& logind, const QString& what)
{
    QList<fake_logind::lock> held;
    for (const fake_logind::lock& l : logind.locks()) {
        if (l.what == what && fake_logind::held(l))
            held << l;
    }
    return held;
}

} // namespace

class test_logind_power_backend : public QObject
{
    Q_OBJECT

    QProcess bus;
    QThread service_thread;
    fake_logind* logind = nullptr;
    QString address;

    // Plays logind's announcement: true before the machine sleeps, false after it has woken. It
    // goes out on the connection that owns the service name.
    void send_prepare_for_sleep(bool starting)
    {
        QDBusMessage signal = QDBusMessage::createSignal(login_path, login_manager, "PrepareForSleep");
        signal << starting;
        QVERIFY(QDBusConnection(QStringLiteral("fake_logind")).send(signal));
    }

private slots:
    void initTestCase()
    {
        bus.start("dbus-daemon", {"--config-file=/usr/share/dbus-1/session.conf", "--nofork", "--print-address"});
        QVERIFY(bus.waitForStarted(20000));
        // The address may arrive in pieces, so this reads on until a whole line is there.
        while (!bus.canReadLine())
            QVERIFY(bus.waitForReadyRead(20000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        // The backend looks for logind on the system bus: make this bus the one.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

        // Created without a parent, since an object with a parent cannot be moved to another
        // thread.
        logind = new fake_logind;
        logind->moveToThread(&service_thread);
        service_thread.start();
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("fake_logind"));
        QVERIFY(service.isConnected());
        // The object is registered before the name, so that whoever finds the service on the bus
        // also finds its object.
        QVERIFY(service.registerObject(login_path, logind, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(login_service));
    }

    // The order matters: first no more calls come in, then the thread ends, and only then can the
    // object living in it be deleted from here.
    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake_logind"));
        service_thread.quit();
        service_thread.wait();
        delete logind;
        bus.kill();
        bus.waitForFinished();
    }

    void sleep_waits_for_the_acknowledgement_and_wake_takes_a_new_lock()
    {
        using message = platform::power_backend::message;
        platform::logind_power_backend backend;
        QVERIFY(backend.registered());
        QCOMPARE(held_locks(*logind, "sleep").size(), 1);
        QCOMPARE(held_locks(*logind, "sleep").first().mode, QString("delay"));

        QSignalSpy messages(&backend, &platform::power_backend::power_message);
        send_prepare_for_sleep(true);
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 10000);
        QCOMPARE(messages.at(0).at(0).value<message>(), message::system_will_sleep);
        QCOMPARE(held_locks(*logind, "sleep").size(), 1); // sleep waits for the answer
        // The message's second argument is the token that the backend expects back with the
        // answer; only then may it let go of the lock.
        backend.allow_power_change(messages.at(0).at(1).value<quintptr>());
        QTRY_VERIFY_WITH_TIMEOUT(held_locks(*logind, "sleep").isEmpty(), 10000);

        send_prepare_for_sleep(false);
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 2, 10000);
        QCOMPARE(messages.at(1).at(0).value<message>(), message::system_has_powered_on);
        // Checked without a wait, so the new lock must be in place by the time the wake message is
        // seen.
        QCOMPARE(held_locks(*logind, "sleep").size(), 1); // ready for the next sleep
    }

    void holding_off_idle_sleep_holds_an_idle_lock()
    {
        platform::logind_power_backend backend;
        backend.set_idle_sleep_blocked(true);
        QCOMPARE(held_locks(*logind, "idle").size(), 1);
        QCOMPARE(held_locks(*logind, "idle").first().mode, QString("block"));
        backend.set_idle_sleep_blocked(false);
        QTRY_VERIFY_WITH_TIMEOUT(held_locks(*logind, "idle").isEmpty(), 10000);
    }

    // A logind that never answers must not freeze the window for the bus's long default time-out.
    void unanswered_logind_does_not_hold_up_the_gui()
    {
        logind->silent = true;
        QElapsedTimer clock;
        clock.start();
        {
            // The inner block makes the backend's destruction count towards the measured time too.
            // The two calls are the sleep lock on construction and the idle lock here.
            platform::logind_power_backend backend;
            backend.set_idle_sleep_blocked(true);
        }
        QVERIFY2(clock.elapsed() < 15000, "two unanswered calls took the bus's default 25 s each");
        logind->silent = false;
    }

    // Without logind on the bus the backend stays silent instead of failing.
    void no_logind_no_registration()
    {
        // Only the name is given up; the connection and the object stay, so registering the name
        // again at the end restores the service.
        QDBusConnection(QStringLiteral("fake_logind")).unregisterService(login_service);
        platform::logind_power_backend backend;
        QVERIFY(!backend.registered());
        backend.set_idle_sleep_blocked(true);
        QVERIFY(held_locks(*logind, "idle").isEmpty());
        QVERIFY(QDBusConnection(QStringLiteral("fake_logind")).registerService(login_service));
    }
};

BL_TEST_MAIN(test_logind_power_backend)
#include "test_logind_power_backend.moc"
