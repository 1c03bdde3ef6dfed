#include "test_environment.h"
#include "x11_root_property.h"

#include "platform/display_icc_profile.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool on_x11 = false;

} // namespace

// The display profile as a colour-managed X11 desktop publishes it, read over
// the application's own connection to a private X server.
class test_display_icc_profile : public QObject
{
    Q_OBJECT

    x11_test_server* server = nullptr;

private slots:
    void init()
    {
        if (!on_x11)
            QSKIP("no Xvfb to run a private X server");
        qunsetenv(platform::display_icc_profile::environment_variable);
        QSettings().remove(platform::display_icc_profile::settings_key);
    }

    void root_window_property()
    {
        QVERIFY(server->set_root_property("_ICC_PROFILE", QByteArray()));
        QVERIFY(platform::display_icc_profile::primary_display_bytes().isEmpty());
        const QByteArray profile("pretend profile \0 with a zero byte", 34);
        QVERIFY(server->set_root_property("_ICC_PROFILE", profile));
        QCOMPARE(platform::display_icc_profile::primary_display_bytes(), profile);
    }

    void override_file_wins_over_the_root_window()
    {
        QVERIFY(server->set_root_property("_ICC_PROFILE", "from the root window"));
        QTemporaryDir dir;
        QFile file(dir.filePath("display.icc"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("from the file") == 13);
        file.close();
        QSettings().setValue(platform::display_icc_profile::settings_key, file.fileName());
        QCOMPARE(platform::display_icc_profile::primary_display_bytes(), QByteArray("from the file"));
        // An override that cannot be read means no profile, not the root window's.
        QSettings().setValue(platform::display_icc_profile::settings_key, dir.filePath("missing.icc"));
        QVERIFY(platform::display_icc_profile::primary_display_bytes().isEmpty());
    }

public:
    void set_server(x11_test_server* s) { server = s; }
};

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    // The server must run before the application object connects to it.
    x11_test_server server;
    on_x11 = server.serve_the_application();
    QGuiApplication app(argc, argv);
    test_display_icc_profile tc;
    tc.set_server(&server);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_display_icc_profile.moc"
