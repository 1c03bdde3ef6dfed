#include "bl_test_main.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

// The sandbox every test runs in: nothing may land in the real home folder.
class test_environment_sandbox : public QObject
{
    Q_OBJECT
private slots:
    void home_is_temporary()
    {
        const QString home = bl::test::temporary_home();
        QVERIFY(!home.isEmpty());
        QCOMPARE(QDir::homePath(), home);
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(home));
        QSettings settings;
        QVERIFY(settings.fileName().startsWith(home));
    }
};

BL_TEST_MAIN(test_environment_sandbox)
#include "test_environment_sandbox.moc"
