/*
 * Tests replacing a file by writing a temporary next to it and putting that in place on commit.
 * Each test works in its own temporary folder, checks the bytes of the target afterwards and, in
 * several cases, lists the folder to prove that no temporary stayed behind. Failures are provoked
 * with a missing folder, with a file size limit and with a child process that is killed in the
 * middle of writing. The last test fixes which file names count as temporaries.
 */
#include "bl_test_main.h"
#include "test_files.h"

#include "file_size_limit.h"
#include "vel/core/atomic_file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray read_all(const QString& path)
{
    return bl::test::file_bytes(path, "<unreadable>");
}

// Writes directly, so that the starting state does not depend on the code under test. A failing
// check returns from this helper only; the calling test is marked as failed but goes on.
void write_plain(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entries(const QTemporaryDir& dir)
{
    // Temporaries start with a dot, as in ".a-Ab3dE6g8.json", so a listing without hidden entries
    // would miss a leftover. Sorting by name keeps the result comparable to a fixed list.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class test_atomic_file_writer : public QObject
{
    Q_OBJECT
private slots:
    void replaces_keeping_permissions_and_leaves_nothing_behind()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.json");
        QCOMPARE(vel::write_file_atomically(path, "first"), vel::atomic_write_result::ok);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // Starts non-empty so that the check below proves a successful write clears the text.
        QString error = "stale";
        QCOMPARE(vel::write_file_atomically(path, "second", &error), vel::atomic_write_result::ok);
        QVERIFY(error.isEmpty());
        QCOMPARE(read_all(path), QByteArray("second"));
        // Besides the owner bits, Qt reports the rights of the current user, who owns the file
        // here, hence ReadUser and WriteUser on top of the three flags set above.
        QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser
                                               | QFile::WriteUser);
        QCOMPARE(entries(dir), QStringList{"notes.json"});
    }

    void through_a_link_the_named_file_is_replaced()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("real")));
        write_plain(dir.filePath("real/a.png"), "old");
        QVERIFY(QFile::link(dir.filePath("real/a.png"), dir.filePath("link.png")));
        vel::atomic_file_writer file(dir.filePath("link.png"));
        QVERIFY(file.is_valid());
        // The temporary must lie beside the file the link points to, not beside the link, and it
        // keeps the suffix.
        QCOMPARE(QFileInfo(file.path()).absolutePath(), dir.filePath("real"));
        QVERIFY(file.path().endsWith(".png"));
        QVERIFY(file.write("new"));
        QVERIFY(file.commit());
        // The link itself has to survive; replacing it would leave real/a.png with the old bytes.
        QVERIFY(QFileInfo(dir.filePath("link.png")).isSymLink());
        QCOMPARE(read_all(dir.filePath("real/a.png")), QByteArray("new"));
    }

    // Image saving lets FreeImage and ExifTool write the temporary by name;
    // ExifTool replaces the file, so commit takes whatever is there then.
    void a_tool_may_replace_the_temporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        vel::atomic_file_writer file(path);
        QVERIFY(file.is_valid());
        QVERIFY(vel::is_atomic_write_temporary(QFileInfo(file.path()).fileName()));
        // The new file shares only its name with the removed one, so a commit relying on a handle
        // opened earlier would miss its contents.
        QVERIFY(QFile::remove(file.path()));
        write_plain(file.path(), "by the tool");
        QVERIFY(file.commit());
        QCOMPARE(read_all(path), QByteArray("by the tool"));
    }

    void without_commit_the_target_is_untouched()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        write_plain(path, "old");
        {
            // The inner scope ends without a commit, so the destructor has to remove the temporary
            // before the folder is listed.
            vel::atomic_file_writer file(path);
            QVERIFY(file.write("half"));
        }
        QCOMPARE(read_all(path), QByteArray("old"));
        QCOMPARE(entries(dir), QStringList{"a.txt"});
    }

    void a_failed_write_keeps_the_old_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.bin");
        write_plain(path, "old");
        QString error;
        vel::atomic_write_result result;
        {
            // 64 KiB against a limit of 1024 bytes makes the write fail partway. The scope
            // confines the limit to this one call.
            bl::test::file_size_limit limit(1024);
            result = vel::write_file_atomically(path, QByteArray(64 * 1024, 'x'), &error);
        }
        QCOMPARE(result, vel::atomic_write_result::write_failed);
        // The message has to name the file that failed: "a-" is how the temporary for a.bin begins
        // after its dot.
        QVERIFY2(error.contains("a-"), qPrintable(error));
        QCOMPARE(read_all(path), QByteArray("old"));
        QCOMPARE(entries(dir), QStringList{"a.bin"});
    }

    void a_killed_write_keeps_the_old_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.bin");
        write_plain(path, "old");
        // The limit and the signal handling are changed in a child, so the test process keeps its
        // own.
        const pid_t child = fork();
        if (child == 0) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            // With the default action, exceeding the limit kills the process instead of letting
            // the write return an error.
            std::signal(SIGXFSZ, SIG_DFL);
            vel::write_file_atomically(path, QByteArray(64 * 1024, 'x'));
            // Reached only if the signal did not come; the parent then sees a normal exit and
            // fails. _exit also skips destructors, so the child does not delete the folder the
            // parent still uses.
            _exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        // Only the contents are compared, because a killed process runs no cleanup and may leave
        // its temporary behind.
        QCOMPARE(read_all(path), QByteArray("old"));
    }

    void a_missing_folder_is_an_open_failure()
    {
        QTemporaryDir dir;
        QString error;
        QCOMPARE(vel::write_file_atomically(dir.filePath("missing/a.txt"), "x", &error),
                 vel::atomic_write_result::open_failed);
        QVERIFY2(error.contains("missing"), qPrintable(error));
    }

    void temporaries_are_told_apart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        // A temporary needs both the leading dot and a dash with the generated part before any
        // suffix. ".NET tips.json" has just the dot, "a-Ab3dE6g8.json" just the dash part.
        QTest::newRow("ours") << ".a-Ab3dE6g8.json" << true;
        QTest::newRow("no suffix") << ".README-Ab3dE6g8" << true;
        QTest::newRow("hidden prompt") << ".NET tips.json" << false;
        QTest::newRow("plain") << "a-Ab3dE6g8.json" << false;
    }
    void temporaries_are_told_apart()
    {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        QCOMPARE(vel::is_atomic_write_temporary(name), temporary);
    }
};

BL_TEST_GUILESS_MAIN(test_atomic_file_writer)
#include "test_atomic_file_writer.moc"
