#include "bl_test_main.h"

#include "vel/git_version.h"

#include <QRegularExpression>
#include <QString>

class test_git_version : public QObject
{
    Q_OBJECT
private slots:
    void formatted_table_lists_every_component_in_order()
    {
        const QString text = QString::fromStdString(git_version::versions_formatted());
        const QString hash = QString::fromStdString(git_version::version());
        QVERIFY(QRegularExpression("^[0-9a-f]{7,}$|^nogit00$").match(hash).hasMatch());
        QCOMPARE(text, QString("Component: application\tVersion: %1\n"
                               "Component: vel_infrastructure\tVersion: %1\n"
                               "Component: vel_toolkit\tVersion: %1\n")
                           .arg(hash));
    }
};

BL_TEST_GUILESS_MAIN(test_git_version)
#include "test_git_version.moc"
