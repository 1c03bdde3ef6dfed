#include "screenshot_support.h"
#include "test_environment.h"
#include "x11_root_property.h"
#include "x11_windows.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

// ./scripts/run as a newcomer starts it, on a display of its own: the local services come up, the
// program opens its window signed in (it asks the relay for the account's tokens), and nothing
// else appears in front of it.
class journey_run_smoke : public QObject
{
    Q_OBJECT

public:
    explicit journey_run_smoke(QString display) : display_(std::move(display)) {}

private slots:
    void run_script_opens_the_signed_in_window()
    {
        if (display_.isEmpty())
            QSKIP("Xvfb did not start.");
        const QString profile = bl::test::binary_dir() + QStringLiteral("/journeys/run_smoke");
        QDir(profile).removeRecursively();
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("BL_PROFILE"), profile);
        // The program of this tree, as it is built.
        environment.insert(QStringLiteral("BL_RUN_BUILT"), bl::test::binary_dir());
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // A session of its own, so that the script, its bus, the services and the program end together.
        run.setChildProcessModifier([] { ::setsid(); });
        run.start(bl::test::source_dir() + QStringLiteral("/scripts/run"), {});
        QVERIFY2(run.waitForStarted(10000), qPrintable(run.errorString()));
        const auto end_run = qScopeGuard([&run] {
            if (run.state() != QProcess::NotRunning) {
                ::kill(-pid_t(run.processId()), SIGTERM);
                if (!run.waitForFinished(15000)) {
                    ::kill(-pid_t(run.processId()), SIGKILL);
                    run.waitForFinished(5000);
                }
            }
        });

        QByteArray output;
        const auto main_window_up = [&] {
            output += run.readAll();
            // The window asks the relay for the account's tokens (the path may carry a doubled slash).
            static const QRegularExpression tokens(QStringLiteral("relay: POST /relay/+token-info"));
            if (!tokens.match(QString::fromUtf8(output)).hasMatch())
                return false;
            for (const bl::test::x11_window& w : bl::test::x11_top_level_windows(display_))
                if (w.viewable && w.title == QLatin1String("Nexo Brightloom") && w.geometry.width() >= 900)
                    return true;
            return false;
        };
        QVERIFY2(QTest::qWaitFor([&] { return main_window_up() || run.state() == QProcess::NotRunning; },
                                 120000) &&
                     run.state() != QProcess::NotRunning,
                 output.right(4000).constData());
        // Only the window: no sign-in dialog or error box over it.
        QTest::qWait(1000);
        int shown = 0;
        for (const bl::test::x11_window& w : bl::test::x11_top_level_windows(display_))
            shown += w.viewable && w.geometry.width() > 50 ? 1 : 0;
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        screenshot::save(picture, QStringLiteral("run_smoke"));
        QCOMPARE(shown, 1);
        QVERIFY(QDir(profile + QStringLiteral("/services")).exists(QStringLiteral("state.json")));
    }

private:
    QString display_;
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
