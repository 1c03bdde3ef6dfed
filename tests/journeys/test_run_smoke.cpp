#include "screenshot_support.h"
#include "test_environment.h"
#include "x11_root_property.h"
#include "x11_windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A process that a run of the script started: it carries the profile's runtime folder.
struct run_process
{
    pid_t pid = 0;
    QString program; // file name of the executable
    QString command_line;
};

QList<run_process> processes_with_runtime(const QString& runtime)
{
    const QByteArray marker = "XDG_RUNTIME_DIR=" + runtime.toUtf8();
    QList<run_process> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().split('\0').contains(marker))
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        command.open(QIODevice::ReadOnly);
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        found.append({pid, QFileInfo(exe).fileName(), QString::fromUtf8(command.readAll().replace('\0', ' '))});
    }
    return found;
}

QString listed(const QList<run_process>& processes)
{
    QStringList lines;
    for (const run_process& p : processes)
        lines << QStringLiteral("%1 %2").arg(p.pid).arg(p.command_line);
    return lines.join('\n');
}

enum class way_out { program_crash, ctrl_c, sigterm };

} // namespace

Q_DECLARE_METATYPE(way_out)

// ./scripts/run as a newcomer starts it, on a display of its own: the local services come up, the
// program opens its window signed in (it asks the relay for the account's tokens), and nothing
// else appears in front of it. However a run ends, nothing it started is left running, also from
// the second run on one profile on.
class journey_run_smoke : public QObject
{
    Q_OBJECT

public:
    explicit journey_run_smoke(QString display) : display_(std::move(display)) {}

private slots:
    void initTestCase()
    {
        if (display_.isEmpty())
            QSKIP("Xvfb did not start.");
        QDir(profile()).removeRecursively();
    }

    void run_script_opens_the_signed_in_window()
    {
        QProcess run;
        QByteArray output;
        start(run);
        const auto end_run = qScopeGuard([&] { stop(run); });
        QVERIFY(wait_for_window(run, output));
        // Only the window: no sign-in dialog or error box over it.
        QTest::qWait(1000);
        int shown = 0;
        for (const bl::test::x11_window& w : bl::test::x11_top_level_windows(display_))
            shown += w.viewable && w.geometry.width() > 50 ? 1 : 0;
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        screenshot::save(picture, QStringLiteral("run_smoke"));
        QCOMPARE(shown, 1);
        QVERIFY(QDir(profile() + QStringLiteral("/services")).exists(QStringLiteral("state.json")));
        // A busy start may take a moment before it handles the request; a user would click again.
        const bool closed = QTest::qWaitFor([&] { return !close_the_window() || ended(run, output, 5000); }, 60000);
        if (!closed)
            screenshot::save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                             QStringLiteral("run_smoke_not_closed"));
        QVERIFY2(closed && run.state() == QProcess::NotRunning, output.right(4000).constData());
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(nothing_left());
    }

    // Later runs on the same profile, each ended another way.
    void every_way_out_ends_the_run_data()
    {
        QTest::addColumn<way_out>("way");
        QTest::newRow("program crashes") << way_out::program_crash;
        QTest::newRow("Ctrl+C in the terminal") << way_out::ctrl_c;
        QTest::newRow("SIGTERM to the script") << way_out::sigterm;
    }

    void every_way_out_ends_the_run()
    {
        QFETCH(way_out, way);
        QProcess run;
        QByteArray output;
        start(run);
        const auto end_run = qScopeGuard([&] { stop(run); });
        QVERIFY(wait_for_window(run, output));
        switch (way) {
        case way_out::program_crash: {
            const QList<run_process> running = processes_with_runtime(runtime());
            const auto program = std::find_if(running.begin(), running.end(), [](const run_process& p) {
                return p.program == QLatin1String("brightloom");
            });
            QVERIFY2(program != running.end(), qPrintable(listed(running)));
            ::kill(program->pid, SIGKILL);
            break;
        }
        case way_out::ctrl_c:
            // A terminal sends it to the foreground process group, which the script leads here.
            ::kill(-pid_t(run.processId()), SIGINT);
            break;
        case way_out::sigterm:
            ::kill(pid_t(run.processId()), SIGTERM);
            break;
        }
        QVERIFY2(ended(run, output), output.right(4000).constData());
        QVERIFY(nothing_left());
    }

private:
    QString profile() const { return bl::test::binary_dir() + QStringLiteral("/journeys/run_smoke"); }
    QString runtime() const { return profile() + QStringLiteral("/runtime"); }

    void start(QProcess& run)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("BL_PROFILE"), profile());
        // The program of this tree, as it is built.
        environment.insert(QStringLiteral("BL_RUN_BUILT"), bl::test::binary_dir());
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // A session and process group of its own, as a terminal gives the script it runs.
        run.setChildProcessModifier([] { ::setsid(); });
        run.start(bl::test::source_dir() + QStringLiteral("/scripts/run"), {});
    }

    // Ends what a failed check left: the script's group, then anything of the run still about.
    void stop(QProcess& run)
    {
        if (run.state() != QProcess::NotRunning) {
            ::kill(-pid_t(run.processId()), SIGTERM);
            if (!run.waitForFinished(15000)) {
                ::kill(-pid_t(run.processId()), SIGKILL);
                run.waitForFinished(5000);
            }
        }
        for (const run_process& p : processes_with_runtime(runtime()))
            ::kill(p.pid, SIGKILL);
    }

    bool wait_for_window(QProcess& run, QByteArray& output)
    {
        if (!run.waitForStarted(10000)) {
            qWarning("%s", qPrintable(run.errorString()));
            return false;
        }
        const auto main_window_up = [&] {
            output += run.readAll();
            // The window asks the relay for the account's tokens (the path may carry a doubled slash).
            static const QRegularExpression tokens(QStringLiteral("relay: POST /relay/+token-info"));
            if (!tokens.match(QString::fromUtf8(output)).hasMatch())
                return false;
            window = main_window();
            return window != 0;
        };
        output.clear();
        window = 0;
        const bool up = QTest::qWaitFor([&] { return main_window_up() || run.state() == QProcess::NotRunning; },
                                        120000) &&
                        run.state() != QProcess::NotRunning;
        if (!up)
            qWarning("%s", output.right(4000).constData());
        return up;
    }

    // The script has ended in the time given, its output gathered.
    static bool ended(QProcess& run, QByteArray& output, int timeout_ms = 60000)
    {
        const bool done = QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, timeout_ms);
        output += run.readAll();
        return done;
    }

    quint32 main_window() const
    {
        for (const bl::test::x11_window& w : bl::test::x11_top_level_windows(display_))
            if (w.viewable && w.title == QLatin1String("Nexo Brightloom") && w.geometry.width() >= 900)
                return w.id;
        return 0;
    }

    // The window closes as on Ctrl+Q (both end the program normally).
    bool close_the_window() const { return bl::test::x11_close_window(display_, window); }

    // The program, the services, the bus and the keyring of the run have all gone.
    bool nothing_left() const
    {
        QList<run_process> left;
        const bool gone = QTest::qWaitFor([&] { return (left = processes_with_runtime(runtime())).isEmpty(); },
                                          15000);
        if (!gone)
            qWarning("Left running:\n%s", qPrintable(listed(left)));
        return gone;
    }

    QString display_;
    quint32 window = 0;
};

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    x11_test_server server;
    server.serve_the_application();
    QGuiApplication app(argc, argv);
    journey_run_smoke tc(server.display());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_run_smoke.moc"
