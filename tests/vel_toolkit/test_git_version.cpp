/*
 * Checks the git revision built into the program and the CMake script that writes it to a header.
 * The first two tests look at the hash compiled into this binary. The last one runs the script
 * against a throwaway repository, so it needs git and cmake to be found and BL_SOURCE_DIR to be
 * set in the environment.
 */
#include "bl_test_main.h"

#include "vel/system/git_version.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

class test_git_version : public QObject
{
    Q_OBJECT
private slots:
    void formatted_table_lists_every_component_in_order()
    {
        const QString text = QString::fromStdString(git_version::versions_formatted());
        const QString hash = QString::fromStdString(git_version::version());
        // Seven digits are the minimum, since git lengthens a short hash when seven would be
        // ambiguous.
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
        // This also covers a git that could not be started: the wait then fails and the test is
        // skipped.
        if (!git.waitForFinished(20000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
            QSKIP("not built from a git checkout");
        const QString hash = QString::fromStdString(git_version::version());
        QCOMPARE_NE(hash, QString("nogit00"));
        // The suffix "^{commit}" makes git resolve the hash to a commit, so a hash that names only
        // a file or a tree is refused.
        git.start("git", {"-C", sources, "cat-file", "-e", hash + "^{commit}"});
        QVERIFY(git.waitForFinished(20000));
        QCOMPARE(git.exitCode(), 0);
    }

    // The revision is taken at every build: after a commit the next build's
    // header names the new commit, and an unchanged revision leaves the header
    // alone so nothing recompiles.
    void each_build_reads_the_revision_again()
    {
        QTemporaryDir repo;
        const auto run = [&](const QString& program, const QStringList& arguments) {
            QProcess p;
            p.setWorkingDirectory(repo.path());
            p.start(program, arguments);
            // A failure becomes a text of its own, so comparing build() with an empty string
            // demands both success and no standard output.
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                ? QString::fromUtf8(p.readAllStandardOutput()).trimmed()
                : QStringLiteral("<failed>");
        };
        const auto commit = [&](const QString& message) {
            // The identity is given on the command line, so the commit works without any git
            // configuration. There are no files to commit, hence --allow-empty.
            run("git", {"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty", "-m", message});
            return run("git", {"rev-parse", "--short=7", "HEAD"});
        };
        const QString header = repo.filePath("out/bl_git_revision.h");
        const QString script = qEnvironmentVariable("BL_SOURCE_DIR") + "/cmake/BlGitRevision.cmake";
        const auto build = [&] {
            // CMake reads the definitions in order, so they have to come before -P. Nothing here
            // creates the "out" folder; that is left to the script.
            return run("cmake", {"-DSOURCE_DIR=" + repo.path(), "-DOUTPUT=" + header, "-P", script});
        };
        const auto written = [&] {
            QFile f(header);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QCOMPARE(build(), QString()); // not a checkout yet
        QVERIFY(written().contains("\"nogit00\""));
        QCOMPARE(run("git", {"init", "-q"}), QString());
        const QString first = commit("first");
        QCOMPARE(build(), QString());
        QVERIFY2(written().contains('"' + first + '"'), qPrintable(written()));
        const QString second = commit("second");
        QVERIFY(second != first);
        QCOMPARE(build(), QString());
        QVERIFY2(written().contains('"' + second + '"'), qPrintable(written()));
        {
            // The header is dated back to 2001 and closed at the end of the block. If the next run
            // rewrote it, even with the same content, its date would jump to the present.
            // ReadWrite opens the file without emptying it.
            QFile f(header);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
        }
        QCOMPARE(build(), QString());
        QCOMPARE(QFileInfo(header).lastModified().date().year(), 2001);
    }
};

BL_TEST_GUILESS_MAIN(test_git_version)
#include "test_git_version.moc"
