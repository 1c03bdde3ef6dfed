/*
 * Drives a tag-reading helper process through its whole life: marker parsing, reuse between tasks,
 * replacement after a death or a hang, calls from several threads, and shutdown. Most tests go
 * through the static `exiftool` calls, then look at the test process's own children to see which
 * tool is running and whether it was reaped. Failure cases swap the tool for a shell script or an
 * unusable path. The selected program and the temporary directory are shared by the tests, so the
 * program is reset before each one and script names must stay distinct.
 */
#include "bl_test_main.h"

#include "bridges/exiftool.h"
#include "exiftool_fixture.h"
#include "bridges/exiftool_worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include <signal.h>

using vel::exif_response;
using vel::exiftool;

namespace {
// Far below the 60 s task limit: a dead tool must never cost a caller that.
constexpr qint64 prompt_ms = 20000;

// Answers every task after a first start that hangs; its answer arrives in
// two writes and holds the marker text inside other lines.
const char* const hangs_once = R"(flag="$(dirname "$0")/started"
if [ ! -e "$flag" ]; then : > "$flag"; exec sleep 600; fi
while IFS= read -r line; do
  case "$line" in
    -execute*) n=${line#-execute}
      printf -- '-Note=a{ready%s}\n' "$n"; sleep 0.2
      printf 'x{ready%s}\n{ready%s}\n' "$n" "$n";;
    -stay_open) exit 0;;
  esac
done
)";

// Ends while a task is in flight: the first time only, or every time.
const char* const dies_on_task = R"(while IFS= read -r line; do
  case "$line" in
    -execute*) n=${line#-execute}
      if [ "$ALWAYS" = 1 ] || [ ! -e "$0.died" ]; then : > "$0.died"; exit 1; fi
      printf -- '-Note=ok\n{ready%s}\n' "$n";;
    -stay_open) exit 0;;
  esac
done
)";

// Takes a task and never answers, nor ends on the close command or SIGTERM.
const char* const stubborn = R"(trap '' TERM
while :; do sleep 1; done
)";
} // namespace

// The worker's life: restarts, time limits, threads and the quit path.
class test_exiftool_worker : public QObject
{
    Q_OBJECT
private:
    // Holds the pictures and the scripts. Scripts also leave flag files here, `started` beside the
    // script and `$0.died`, which outlive a single process; reusing a script name would make a new
    // test find an old flag and skip the first-run failure.
    QTemporaryDir dir;

    // Gives -1 for no child and also for several, so a `> 0` check fails too when an old tool
    // lingers beside its replacement.
    static qint64 only_child()
    {
        const QList<qint64> pids = exif_fixture::child_pids();
        return pids.size() == 1 ? pids.first() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // Qt Test runs this before each test function and each data row, so a script selected by one
    // never reaches the next, even when a failed check returned early.
    void init()
    {
        exif_fixture::use_program(QString());
    }

    void cleanupTestCase()
    {
        // No `init()` follows the last test, so its script would otherwise stay selected.
        exif_fixture::use_program(QString());
    }

    void markers_match_whole_lines_only_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<qsizetype>("at");
        QTest::newRow("at start") << QByteArray("{ready12}\nrest") << qsizetype(0);
        // `-A=b\n` takes 5 bytes, so the marker line begins at offset 5.
        QTest::newRow("after output") << QByteArray("-A=b\n{ready12}\n") << qsizetype(5);
        // The marker's bytes, line end included, do occur here at offset 3. A plain substring
        // search would cut the value short, so a match must also begin a line.
        QTest::newRow("inside a value") << QByteArray("-A={ready12}\n") << qsizetype(-1);
        // The first line is 3 + 9 + 1 = 13 bytes; the search has to go on past the false match to
        // the real one.
        QTest::newRow("inside then whole") << QByteArray("-A={ready12}\n{ready12}\n") << qsizetype(13);
        // Task 12 shares digits with 123 and 1, yet neither line answers it.
        QTest::newRow("other task") << QByteArray("{ready123}\n{ready1}\n") << qsizetype(-1);
        // Without its line end the marker does not count yet, as the rest may still be on its way.
        QTest::newRow("incomplete") << QByteArray("-A=b\n{ready12") << qsizetype(-1);
    }

    void markers_match_whole_lines_only()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(qsizetype, at);
        QCOMPARE(vel::exiftool_worker::gen_marker(12), QByteArray("{ready12}\n"));
        // The leading line end keeps the command on its own line even if the arguments before it
        // lack one.
        QCOMPARE(vel::exiftool_worker::gen_execute(12), QByteArray("\n-execute12\n"));
        QCOMPARE(vel::exiftool_worker::find_marker(buffer, vel::exiftool_worker::gen_marker(12)), at);
    }

    void killed_tool_is_replaced_by_the_next_task()
    {
        const QString jpeg = exif_fixture::make_jpeg(dir.path(), QStringLiteral("kill.jpg"));
        QVERIFY(!exiftool::read_tags(jpeg).isEmpty());
        const qint64 first = only_child();
        QVERIFY(first > 0);
        QVERIFY(!exiftool::read_tags(jpeg).isEmpty());
        // Two reads, one process: the tool stays up between tasks.
        QCOMPARE(only_child(), first);

        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(exiftool::read_tags(jpeg).value(QStringLiteral("FileName")), QStringLiteral("kill.jpg"));
        QVERIFY(clock.elapsed() < prompt_ms);
        const qint64 second = only_child();
        QVERIFY(second > 0 && second != first);
        // State 0 means the process is gone altogether; a dead but unreaped child would show as
        // `Z`.
        QCOMPARE(exif_fixture::process_state(first), char(0));
    }

    // A caller that waits for its tags is not re-entered: the events of its
    // thread wait for it, whatever a slot run meanwhile might tear down.
    void waiting_for_tags_handles_no_events()
    {
        const QString jpeg = exif_fixture::make_jpeg(dir.path(), QStringLiteral("still.jpg"));
        int ran = 0;
        // Both a timer and a queued call are pending before the reads, so a wait that ran an event
        // loop would raise `ran` above 0.
        QTimer::singleShot(0, this, [&] { ++ran; });
        QMetaObject::invokeMethod(this, [&] { ++ran; }, Qt::QueuedConnection);
        QVERIFY(!exiftool::read_tags(jpeg).isEmpty());
        QVERIFY(exiftool::write_tags(jpeg, {{QStringLiteral("Rating"), QStringLiteral("2")}}));
        QCOMPARE(ran, 0);
        // Only now does the event loop run; reaching 2 proves that both events were really pending
        // and merely held back.
        QTRY_COMPARE(ran, 2);
    }

    void tasks_from_many_threads_get_their_own_answers()
    {
        constexpr int files = 4;
        QStringList paths;
        for (int i = 0; i < files; ++i) {
            paths.append(exif_fixture::make_jpeg(dir.path(), QStringLiteral("thread%1.jpg").arg(i)));
            QVERIFY(exiftool::write_tags(paths.last(), {{QStringLiteral("XMP-dc:Description"),
                                                         QStringLiteral("file %1").arg(i)}}));
        }
        std::atomic<int> right{0};
        std::atomic<int> wrong{0};
        const auto reader = [&](int first) {
            for (int round = 0; round < 3 * files; ++round) {
                // Each reader starts at its own offset to mix the requests: reader 3 asks for
                // files 3, 0, 1, 2 and so on. An answer handed to the wrong caller then shows as a
                // wrong description.
                const int i = (first + round) % files;
                const bool ok = exiftool::read_tags(paths[i]).value(QStringLiteral("Description")) ==
                                QStringLiteral("file %1").arg(i);
                // Counted rather than checked here, because a failing QCOMPARE would return from
                // this lambda only, not from the test.
                ++(ok ? right : wrong);
            }
        };
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back(QThread::create(reader, t));
            threads.back()->start();
        }
        std::thread plain(reader, 3); // a thread Qt did not start: no event dispatcher
        reader(0);
        // Joined before any check that can return early, since destroying a joinable `std::thread`
        // terminates the program.
        plain.join();
        for (auto& thread : threads)
            QVERIFY(thread->wait(120000));
        QCOMPARE(wrong.load(), 0);
        // Five readers (three QThreads, the plain thread and this one) times 12 rounds make 60
        // right answers.
        QCOMPARE(right.load(), 5 * 3 * files);
    }

    void quit_ends_the_tool_without_zombie()
    {
        const QString jpeg = exif_fixture::make_jpeg(dir.path(), QStringLiteral("quit.jpg"));
        QVERIFY(!exiftool::read_tags(jpeg).isEmpty());
        const qint64 pid = only_child();
        QVERIFY(pid > 0);

        // The application's own quit path: its about-to-quit signal.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        // Returns once the timer above has fired. The checks below do not poll, so the tool must
        // be ended and reaped by the time `exec()` is back.
        QCoreApplication::exec();
        QCOMPARE(exif_fixture::process_state(pid), char(0));
        QVERIFY(exif_fixture::child_pids().isEmpty());

        // A task after the shutdown starts a new worker.
        QVERIFY(!exiftool::read_tags(jpeg).isEmpty());
        QVERIFY(only_child() > 0);
    }

    void tool_ends_when_its_owner_dies_without_a_word()
    {
        // As after a crash: the thread that started the tool goes, nothing is sent.
        const QString program = exif_fixture::write_fake_tool(
            dir.path(), QStringLiteral("waits"), QStringLiteral("while :; do sleep 1; done\n"));
        // Taken first so that a tool still running from elsewhere is not mistaken for the one
        // started below.
        const QList<qint64> before = exif_fixture::child_pids();
        bool started = false;
        qint64 pid = -1;
        std::thread owner([&] {
            // Deliberately never deleted: whatever the destructor does must not be what ends the
            // tool. The script never reads its input either, so a closed pipe would go unnoticed.
            auto* abandoned = new vel::exiftool_worker(program, QStringLiteral("test"));
            started = abandoned->start();
            for (qint64 p : exif_fixture::child_pids())
                if (!before.contains(p))
                    pid = p;
        });
        // The end of this thread is the event under test. It also makes `started` and `pid` safe
        // to read without a lock.
        owner.join();
        QVERIFY(started);
        QVERIFY(pid > 0);
        // A zombie is accepted here, as the worker that would have reaped it has lost its thread.
        QTRY_VERIFY_WITH_TIMEOUT(exif_fixture::process_state(pid) == 'Z' || exif_fixture::process_state(pid) == 0,
                                 10000);
    }

    void tool_that_cannot_run_fails_at_once_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/exiftool");
        // A bare name has to fail even on a machine where the search path would find such a
        // program.
        QTest::newRow("name left to the search path") << QStringLiteral("exiftool");
        QTest::newRow("dies at start") << QStringLiteral("/bin/false");
    }

    void tool_that_cannot_run_fails_at_once()
    {
        QFETCH(QString, program);
        exif_fixture::use_program(program);
        const QString jpeg = exif_fixture::make_jpeg(dir.path(), QStringLiteral("dead.jpg"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(exiftool::read_tags(jpeg).isEmpty());
        QVERIFY(!exiftool::write_tags(jpeg, {{QStringLiteral("Rating"), QStringLiteral("1")}}));
        // `read_tags` and `write_tags` only show an empty or false result; the response itself
        // carries the error. The caller owns it.
        std::unique_ptr<exif_response> response(exiftool::start_task(jpeg, QStringLiteral("read"), jpeg.toUtf8()));
        QVERIFY(!response->await(exiftool::task_time_limit_ms));
        QCOMPARE(response->get_error(), vel::exif_aborted);
        QCOMPARE(response->error_string(), QStringLiteral("Aborted"));
        // One limit covers all three attempts, so none of them may wait out the task limit.
        QVERIFY(clock.elapsed() < prompt_ms);
        QVERIFY(exif_fixture::child_pids().isEmpty());

        // An earlier failure must not stick once a working program is selected.
        exif_fixture::use_program(QString());
        QVERIFY(!exiftool::read_tags(jpeg).isEmpty());
    }

    void tool_dying_on_a_task_data()
    {
        QTest::addColumn<bool>("always");
        QTest::newRow("once: sent again to a new tool") << false;
        QTest::newRow("every time: fails at once") << true;
    }

    void tool_dying_on_a_task()
    {
        QFETCH(bool, always);
        const QString name = QStringLiteral("dies_%1").arg(always);
        const QString body = QStringLiteral("ALWAYS=%1\n").arg(int(always)) + QString::fromLatin1(dies_on_task);
        exif_fixture::use_program(exif_fixture::write_fake_tool(dir.path(), name, body));
        QElapsedTimer clock;
        clock.start();
        // With `always` false, the first tool creates `$0.died` and exits, the task goes to a
        // second tool, and that one finds the flag and answers. With `always` true the second dies
        // as well and the task is aborted instead of being retried without end.
        std::unique_ptr<exif_response> response(exiftool::start_task(QString(), QStringLiteral("read"), "/a\n"));
        QCOMPARE(response->await(exiftool::task_time_limit_ms), !always);
        QCOMPARE(response->get_error(), always ? vel::exif_aborted : vel::exif_no_error);
        QCOMPARE(response->get_data(), always ? QByteArray() : QByteArray("-Note=ok\n"));
        QVERIFY(clock.elapsed() < prompt_ms);
    }

    void unanswered_task_times_out_and_the_queue_moves_on()
    {
        exif_fixture::use_program(exif_fixture::write_fake_tool(dir.path(), QStringLiteral("hangs_once"),
                                                                QString::fromLatin1(hangs_once)));
        std::unique_ptr<exif_response> stuck(exiftool::start_task(QString(), QStringLiteral("read"), "/a\n"));
        int errors = 0;
        connect(stuck.get(), &exif_response::error, this, [&](vel::exif_error e) { errors += e == vel::exif_timeout; });
        // The first process has turned into a plain `sleep` and can never answer, so this wait
        // runs its full 300 ms.
        QVERIFY(!stuck->await(300));
        QCOMPARE(stuck->get_error(), vel::exif_timeout);
        QCOMPARE(stuck->error_string(), QStringLiteral("Timeout"));
        QCOMPARE(errors, 1);

        // Only a second process can answer this: it finds the `started` flag and enters the
        // reading loop.
        std::unique_ptr<exif_response> next(exiftool::start_task(QString(), QStringLiteral("read"), "/b\n"));
        int ready = 0;
        connect(next.get(), &exif_response::ready, this, [&](exif_response* r) { ready += r == next.get(); });
        QVERIFY(next->await(prompt_ms));
        const QByteArray id = QByteArray::number(next->task_id());
        // For task 7 the tool writes `-Note=a{ready7}`, pauses, then writes `x{ready7}` and the
        // real marker line. The first write already ends in marker text, so stopping there would
        // lose the second line.
        QCOMPARE(next->get_data(), "-Note=a{ready" + id + "}\nx{ready" + id + "}\n");
        QCOMPARE(ready, 1);
        // The later answer must not alter a response that has already failed.
        QCOMPARE(stuck->get_error(), vel::exif_timeout);
    }

    void busy_tool_is_killed_at_shutdown()
    {
        exif_fixture::use_program(
            exif_fixture::write_fake_tool(dir.path(), QStringLiteral("stubborn"), QString::fromLatin1(stubborn)));
        std::unique_ptr<exif_response> pending(exiftool::start_task(QString(), QStringLiteral("read"), "/a\n"));
        // Read without polling, so the process has to exist by the time `start_task` returns.
        const qint64 pid = only_child();
        QVERIFY(pid > 0);

        // The script ignores SIGTERM, which leaves SIGKILL as the way to end it, and it must be
        // reaped before this call returns.
        exiftool::shutdown(false);
        QCOMPARE(exif_fixture::process_state(pid), char(0));
        // Its caller is let go at once, not at the time limit.
        QVERIFY(!pending->await(exiftool::task_time_limit_ms));
        // Aborted rather than timed out shows that the shutdown settled the task, not an expired
        // wait.
        QCOMPARE(pending->get_error(), vel::exif_aborted);
    }
};

BL_TEST_GUILESS_MAIN(test_exiftool_worker)
#include "test_exiftool_worker.moc"
