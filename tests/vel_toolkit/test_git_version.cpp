#include "bl_test_main.h"

#include "vel/system/git_version.h"

#include <QFileInfo>
#include <QProcess>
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

    // Built from a checkout, the hash names one of its commits, not the placeholder.
    void hash_names_a_commit_of_the_checkout()
    {
        const QString sources = QFileInfo(QStringLiteral(__FILE__)).absolutePath();
        QProcess git;
        git.start("git", {"-C", sources, "rev-parse", "--git-dir"});
        if (!git.waitForFinished(20000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
            QSKIP("not built from a git checkout");
        const QString hash = QString::fromStdString(git_version::version());
        QCOMPARE_NE(hash, QString("nogit00"));
        git.start("git", {"-C", sources, "cat-file", "-e", hash + "^{commit}"});
        QVERIFY(git.waitForFinished(20000));
        QCOMPARE(git.exitCode(), 0);
    }
};

BL_TEST_GUILESS_MAIN(test_git_version)
#include "test_git_version.moc"
