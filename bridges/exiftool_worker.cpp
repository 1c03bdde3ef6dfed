/*
 * Keeps one child process running and feeds it queued tasks one at a time over standard input.
 * add_task queues a task, execute_task sends it with a numbered execute line, and read_output
 * collects the output until the matching marker turns up; finish_head then delivers the bytes and
 * the next task goes out. The busy flag, the expected marker and the queue's head belong together:
 * while busy is set, the head is the task in flight. When the process dies, that task is resent to
 * a new one within its tries.
 */
#include "exiftool_worker.h"

#include "exiftool_log.h"

#include <QDir>
#include <QMutexLocker>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <signal.h>
#include <sys/prctl.h>
#endif

namespace vel {

namespace {
constexpr int read_chunk = 2048;
constexpr int write_attempts = 11;
constexpr int start_wait_ms = 2000;
constexpr int restart_wait_ms = 5000;
constexpr int resend_delay_ms = 250;
// Sends and restarts one task may take before it fails: enough for a tool
// that died between two tasks, not for one that dies on every start.
constexpr int max_tries = 3;
// Turns stay-open mode off, so that the tool ends by itself once it has read these two lines.
const QByteArray close_command = QByteArrayLiteral("-stay_open\n0\n");
} // namespace

// Only prepares the process; start() launches it. The tool reads its arguments from standard
// input, and the options after "-common_args" apply to each execute. One QProcess object serves
// every restart, so the connections are made just once.
exiftool_worker::exiftool_worker(const QString& program_path, const QString& owner_name)
    : process(new QProcess(this))
    , program(program_path)
    , arguments{QStringLiteral("-stay_open"), QStringLiteral("1"), QStringLiteral("-@"), QStringLiteral("-"),
                QStringLiteral("-common_args"), QStringLiteral("-charset"), QStringLiteral("filename=utf8"),
                QStringLiteral("-args"), QStringLiteral("-sort"), QStringLiteral("-fast"),
                QStringLiteral("-userParam"), QStringLiteral("processOwner=%1").arg(owner_name)}
{
    process->setProgram(program);
    process->setArguments(arguments);
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this, &exiftool_worker::read_output);
    connect(process, &QProcess::readyReadStandardError, this, &exiftool_worker::on_error_output);
    connect(process, &QProcess::finished, this, &exiftool_worker::on_finished);
#ifdef Q_OS_LINUX
    // In stay-open mode the tool keeps polling its closed input for ever; when
    // we die without the close command (a crash, a kill), the kernel ends it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
}

exiftool_worker::~exiftool_worker()
{
    shutdown();
}

// The leading line feed closes the last data line even if the data does not. Task 7 gives
// "\n-execute7\n", which the tool answers with "{ready7}\n" after its output.
QByteArray exiftool_worker::gen_execute(qint32 task_id)
{
    return "\n-execute" + QByteArray::number(task_id) + '\n';
}

QByteArray exiftool_worker::gen_marker(qint32 task_id)
{
    return "{ready" + QByteArray::number(task_id) + "}\n";
}

// A marker counts only at the start of the buffer or right after a line feed, so a value ending in
// "{ready7}" is passed over. The test at <= 0 covers both a match at the very start and -1 for no
// match.
qsizetype exiftool_worker::find_marker(const QByteArray& buffer, const QByteArray& marker)
{
    for (qsizetype from = 0;;) {
        const qsizetype at = buffer.indexOf(marker, from);
        if (at <= 0 || buffer.at(at - 1) == '\n')
            return at;
        from = at + 1;
    }
}

// With a task already in flight, execute_task returns at once and the new one waits its turn in
// the queue.
void exiftool_worker::add_task(exif_response* response, const QString& operation, const QByteArray& data)
{
    queue.append(task{response->task_id(), operation, response->shared_state(), data, 0});
    execute_task();
}

bool exiftool_worker::start()
{
    return start_process(start_wait_ms);
}

bool exiftool_worker::start_process(int wait_ms)
{
    // Leftover bytes of an earlier process would otherwise end up in front of the new one's first
    // answer.
    output_buffer.clear();
    // Never let the system search path pick the program.
    if (!QDir::isAbsolutePath(program)) {
        qCWarning(lc_exiftool, "%s: Could not start exiftool: the path '%s' is not absolute.", __func__,
                  qUtf8Printable(program));
        return false;
    }
    process->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!process->waitForStarted(wait_ms)) {
        qCWarning(lc_exiftool, "%s: Could not start exiftool: %s (%d).", __func__,
                  qUtf8Printable(process->errorString()), int(process->error()));
        return false;
    }
    return true;
}

// The response can go away while its task is queued, so the pointer is read under the mutex of the
// state both sides share.
bool exiftool_worker::response_gone(const task& t) const
{
    QMutexLocker lock(&t.state->mutex);
    return t.state->response == nullptr;
}

void exiftool_worker::execute_task()
{
    // Goes on past tasks that end right here and stops as soon as one has been sent or a resend is
    // scheduled.
    while (!busy && !queue.isEmpty()) {
        task& head = queue.first();
        if (response_gone(head)) {
            qCCritical(lc_exiftool, "%s: Current %s task response object was unset! (task %d)", __func__,
                       qUtf8Printable(head.operation), head.id);
            queue.removeFirst();
            continue;
        }
        // Say the tool dies on a task: the first send is try 1, the visit that finds the process
        // gone and restarts it is try 2, the resend is try 3. If it dies again, the next visit
        // ends here.
        if (head.attempts >= max_tries) {
            qCWarning(lc_exiftool, "%s: Giving up on %s task %d: exiftool does not run.", __func__,
                      qUtf8Printable(head.operation), head.id);
            finish_head(nullptr);
            continue;
        }
        busy = true;
        expected_marker = gen_marker(head.id);
        ++head.attempts;
        const WriteResult result = write(head.data + gen_execute(head.id));
        if (result == all_written)
            return;
        qCCritical(lc_exiftool, "%s: Failed to write data to exiftool process. result=%d.", __func__, int(result));
        busy = false;
        // Nothing was sent, so the task stays at the head and can go out again. If add_task gets
        // there before the timer, the late call finds busy set and does nothing.
        if (result == not_running && send_restart()) {
            QTimer::singleShot(resend_delay_ms, Qt::PreciseTimer, this, &exiftool_worker::execute_task);
            return;
        }
        // The tool can't be reached: fail this task now rather than leave its
        // caller waiting for the time limit; the next task tries a fresh start.
        if (result == incomplete)
            send_restart();
        finish_head(nullptr);
    }
}

// The result tells the caller what may follow: after not_running the task can be resent, while
// after incomplete the process may hold half a command and has to be replaced.
exiftool_worker::WriteResult exiftool_worker::write(const QByteArray& text)
{
    if (process->state() != QProcess::Running) {
        qCWarning(lc_exiftool, "%s: Not writing: Process is not running.", __func__);
        return not_running;
    }
    qsizetype written = 0;
    int attempts = 0;
    // One call may take only part of the text, so each goes on from the offset reached, up to the
    // limit of calls.
    while (written < text.size() && attempts < write_attempts) {
        ++attempts;
        const qint64 n = process->write(text.constData() + written, text.size() - written);
        if (n < 0) {
            qCWarning(lc_exiftool, "%s: Failed to write to process: %s (%d).", __func__,
                      qUtf8Printable(process->errorString()), int(process->error()));
            continue;
        }
        written += n;
    }
    if (written == text.size())
        return all_written;
    qCCritical(lc_exiftool, "%s: Couldn't write all data. Wrote %lld/%lld bytes after %d attempts.", __func__,
               qlonglong(written), qlonglong(text.size()), attempts);
    return incomplete;
}

void exiftool_worker::read_output()
{
    // Goes round again after each answer, because execute_task may have put another task in flight
    // whose output is already there.
    for (;;) {
        char chunk[read_chunk];
        while (process->bytesAvailable() > 0) {
            const qint64 n = process->read(chunk, read_chunk);
            if (n < 0) {
                qCWarning(lc_exiftool, "%s: Reading process output failed: %s (%d).", __func__,
                          qUtf8Printable(process->errorString()), int(process->error()));
                break;
            }
            output_buffer.append(chunk, n);
        }
        if (!busy || expected_marker.isEmpty())
            return;
        // A marker can arrive in pieces, such as "{rea" and then "dy7}\n"; the bytes stay in the
        // buffer until a later signal completes it.
        const qsizetype at = find_marker(output_buffer, expected_marker);
        if (at < 0)
            return;
        if (queue.isEmpty()) {
            qCCritical(lc_exiftool, "%s: Got expected output marker but the command queue is empty?", __func__);
            return;
        }
        // With "-A=1\n{ready7}\n" the marker is at 5: the result is the first 5 bytes and all 14
        // leave the buffer. This must come before finish_head, which clears the marker whose size
        // is needed here.
        const QByteArray result = output_buffer.left(at);
        output_buffer.remove(0, at + expected_marker.size());
        finish_head(&result);
        execute_task();
    }
}

// Needs a non-empty queue. A null output means failure and aborts the response. The task is taken
// out and the flags are reset first, so no task counts as in flight when the caller is told.
void exiftool_worker::finish_head(const QByteArray* output)
{
    const task head = queue.takeFirst();
    busy = false;
    expected_marker.clear();
    if (!output) {
        head.state->abort();
        return;
    }
    if (response_gone(head))
        qCCritical(lc_exiftool, "%s: Current task response object was unset! (task %d)", __func__, head.id);
    head.state->deliver(*output);
}

bool exiftool_worker::send_restart()
{
    // Makes on_finished ignore this exit; it would otherwise treat it as a crash and schedule a
    // resend.
    stopping = true;
    while (process->state() != QProcess::NotRunning) {
        process->write(close_command);
        if (!process->waitForFinished(500))
            process->kill();
    }
    stopping = false;
    qCDebug(lc_exiftool, "%s: Waiting for exiftool to start.", __func__);
    return start_process(restart_wait_ms);
}

// Only the task in flight costs a restart; one still waiting is simply dropped from the queue, and
// an unknown id changes nothing.
void exiftool_worker::abandon_task(qint32 task_id)
{
    if (busy && !queue.isEmpty() && queue.first().id == task_id) {
        // Its caller gave up: the tool is stuck on it, and every later task
        // would wait behind it.
        qCWarning(lc_exiftool, "%s: No answer to %s task %d in time; restarting exiftool.", __func__,
                  qUtf8Printable(queue.first().operation), task_id);
        queue.removeFirst();
        busy = false;
        expected_marker.clear();
        // The restart also empties the output buffer, so a late part of the abandoned answer can't
        // reach the next task.
        send_restart();
        execute_task();
        return;
    }
    queue.removeIf([task_id](const task& t) { return t.id == task_id; });
}

void exiftool_worker::on_finished(int exit_code, QProcess::ExitStatus status)
{
    if (stopping)
        return;
    qCDebug(lc_exiftool, "%s: exiftool ended: code %d, status %d.", __func__, exit_code, int(status));
    output_buffer.clear();
    // An idle tool is not restarted here: the next task finds it not running and starts it then.
    if (!busy || queue.isEmpty())
        return;
    // The task in flight gets no answer from this process. It may have been
    // written just before the tool died, so it goes to a fresh one, within
    // its tries.
    busy = false;
    expected_marker.clear();
    // Runs from the event loop, after the process has finished reporting its end.
    QTimer::singleShot(0, this, &exiftool_worker::execute_task);
}

void exiftool_worker::on_error_output()
{
    const QByteArray text = process->readAllStandardError().trimmed();
    if (!text.isEmpty())
        qCDebug(lc_exiftool, "cerr: '%s'", text.constData());
}

// Returns true when no process is left. Each pass sends the close command, waits, then sends a
// termination signal, or a kill on the last pass. Both schedules wait about 5 seconds in total (5
// times 1000 ms or 25 times 200 ms), plus one more wait after the kill; an idle tool just gets
// checked more often.
bool exiftool_worker::shutdown()
{
    int passes_done = 0;
    if (process->state() != QProcess::NotRunning) {
        stopping = true;
        const int passes = busy ? 5 : 25;
        const int wait_ms = busy ? 1000 : 200;
        for (int pass = 0; pass < passes && process->state() != QProcess::NotRunning; ++pass) {
            if (process->write(close_command) < 0)
                qCDebug(lc_exiftool, "%s: Failed to write close command.", __func__);
            if (process->waitForFinished(wait_ms)) {
                qCDebug(lc_exiftool, "%s: Process finished on iteration %d", __func__, pass);
                break;
            }
            if (pass < passes - 1) {
                qCDebug(lc_exiftool, "%s: Sending termination signal to process.", __func__);
                process->terminate();
            } else {
                qCDebug(lc_exiftool, "%s: Sending kill signal to process.", __func__);
                process->kill();
                process->waitForFinished(wait_ms); // reap it: no zombie is left
            }
            ++passes_done;
        }
        stopping = false;
    }
    // Done even when no process was running, so that callers of queued tasks are released instead
    // of waiting for their time limit.
    abort_all();
    qCDebug(lc_exiftool, "%s: Did %d iterations, state: %d", __func__, passes_done, int(process->state()));
    return process->state() == QProcess::NotRunning;
}

// Covers the task in flight as well, since it stays at the head of the queue until it is finished.
void exiftool_worker::abort_all()
{
    for (const task& t : std::as_const(queue))
        t.state->abort();
    queue.clear();
    busy = false;
    expected_marker.clear();
    output_buffer.clear();
}

} // namespace vel
