/*
 * Drives one helper process per upload: start checks the request, resets the state of the last
 * run, launches the program and writes the tokens as JSON to its standard input. Standard output
 * is cut into lines that become progress signals or stored result and error fields, while standard
 * error only goes to the log. The outcome is decided when the process ends, in on_finished, or in
 * on_error if it never started, and finish_handled lets just one of them report. Both release the
 * process before they emit the outcome.
 */
#include "nexo_upload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>

#include <algorithm>
#include <cmath>

namespace {

// Kept inside a function so that the string is built on first use, whatever the order of static
// initialisation. Empty means no override.
QString& helper_override()
{
    static QString path;
    return path;
}

constexpr int log_text_limit = 4000;

} // namespace

nexo_upload::nexo_upload(QObject* parent) : QObject(parent)
{
    // Lets the result travel through queued connections, which need a registered type.
    qRegisterMetaType<nexo_upload::result>();
}

nexo_upload::~nexo_upload()
{
    destroying = true;
    if (process) {
        // Cut off first, so that the kill below cannot call back into a half-destroyed object. The
        // process is a child of this object and is deleted with it.
        disconnect(process, nullptr, this, nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
        }
    }
}

QString nexo_upload::helper_path()
{
    if (!helper_override().isEmpty())
        return helper_override();
    // For a program in /opt/app/bin the first candidate is
    // /opt/app/Resources/nexo-upload/nexo-upload. Without an executable file there the answer is
    // /opt/app/bin/nexo-upload, whose existence is checked only in start.
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString bundled = QDir::cleanPath(dir.filePath(QStringLiteral("../Resources/nexo-upload/nexo-upload")));
    if (QFileInfo(bundled).isExecutable() && QFileInfo(bundled).isFile())
        return bundled;
    return dir.filePath(QStringLiteral("nexo-upload"));
}

void nexo_upload::set_helper_path_for_tests(const QString& path)
{
    helper_override() = path;
}

QStringList nexo_upload::arguments_for(const request& r)
{
    QStringList args{QStringLiteral("upload"), QStringLiteral("--server"), r.server,
                     QStringLiteral("--provider"), r.provider_id, QStringLiteral("--file"), r.file_path};
    // With an asset id the parent is left off the command line, although start insists on a
    // parent_id in both cases.
    if (!r.asset_id.isEmpty())
        args << QStringLiteral("--asset-id") << r.asset_id;
    else
        args << QStringLiteral("--parent") << r.parent_id;
    args << QStringLiteral("--name") << (r.name.isEmpty() ? QFileInfo(r.file_path).fileName() : r.name);
    // QMimeDatabase answers application/octet-stream when it recognises nothing, so that answer is
    // not passed on.
    const QString type = QMimeDatabase().mimeTypeForFile(r.file_path).name();
    if (!type.isEmpty() && type != QLatin1String("application/octet-stream"))
        args << QStringLiteral("--type") << type;
    return args;
}

QByteArray nexo_upload::stdin_for(const request& r)
{
    QJsonObject o{{QStringLiteral("nexoToken"), r.nexo_token}, {QStringLiteral("providerToken"), r.provider_token}};
    if (!r.session_id.isEmpty())
        o.insert(QStringLiteral("sessionId"), r.session_id);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Returns false, without a signal, when an upload is running or a required field is missing. True
// only means that a launch was tried: a program that fails to start is reported through failed.
bool nexo_upload::start(const request& r)
{
    if (is_running())
        return false;
    const QString helper = r.helper.isEmpty() ? helper_path() : r.helper;
    const QFileInfo file(r.file_path);
    const QFileInfo program(helper);
    if (!file.isFile() || !program.isFile() || !program.isExecutable() || r.server.isEmpty()
        || r.provider_id.isEmpty() || r.parent_id.isEmpty() || r.nexo_token.isEmpty() || r.provider_token.isEmpty())
        return false;
    release_process();
    last_result = {};
    error_code.clear();
    error_message.clear();
    stdout_buffer.clear();
    stderr_buffer.clear();
    percent = -1;
    finish_handled = false;
    cancel_requested = false;

    // The local pointer outlives the member: if the launch fails at once, on_error clears process,
    // but deleteLater keeps the object alive until control is back in the event loop.
    auto* p = new QProcess(this);
    process = p;
    p->setProgram(helper);
    p->setArguments(arguments_for(r));
    connect(p, &QProcess::readyReadStandardOutput, this, &nexo_upload::read_stdout);
    connect(p, &QProcess::readyReadStandardError, this, &nexo_upload::read_stderr);
    // The process is captured so that the handler can tell its signal from that of a later run.
    connect(p, &QProcess::finished, this,
            [this, p](int code, QProcess::ExitStatus status) { on_finished(p, code, status); });
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) { on_error(p, e); });
    p->start(QIODevice::ReadWrite);
    QByteArray secret = stdin_for(r);
    // QProcess buffers this until the program is up, and the channel closes only after the buffer
    // is written, which gives the helper its end of input.
    p->write(secret);
    p->closeWriteChannel();
    secret.fill('\0');
    secret.clear();
    return true;
}

bool nexo_upload::is_running() const
{
    return process && process->state() != QProcess::NotRunning;
}

// Only asks for the kill. The cancelled signal follows from on_finished or on_error, and it wins
// over a result or error that was already read.
void nexo_upload::cancel()
{
    if (!is_running())
        return;
    cancel_requested = true;
    process->kill();
}

void nexo_upload::read_stdout()
{
    if (!process)
        return;
    take_output(process->readAllStandardOutput());
}

void nexo_upload::take_output(const QByteArray& bytes)
{
    stdout_buffer += bytes;
    // Output arrives in arbitrary pieces: "a\nb" followed by "c\n" yields the lines a and bc. Each
    // line leaves the buffer before it is handled, so it cannot be seen twice if a slot brings in
    // more output.
    for (qsizetype at = stdout_buffer.indexOf('\n'); at >= 0; at = stdout_buffer.indexOf('\n')) {
        const QByteArray line = stdout_buffer.left(at);
        stdout_buffer.remove(0, at + 1);
        handle_line(line);
    }
}

void nexo_upload::read_stderr()
{
    if (!process)
        return;
    stderr_buffer += process->readAllStandardError();
    for (qsizetype at = stderr_buffer.indexOf('\n'); at >= 0; at = stderr_buffer.indexOf('\n')) {
        const QByteArray line = stderr_buffer.left(at);
        stderr_buffer.remove(0, at + 1);
        log_stream("stderr", line);
    }
}

void nexo_upload::handle_line(const QByteArray& raw)
{
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return;
    // Text that is not a JSON object leaves type empty and ends in the last branch as a log line.
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    const QJsonObject o = doc.object();
    const QString type = doc.isObject() ? o.value(QLatin1String("type")).toString() : QString();
    if (type == QLatin1String("start")) {
        // Sends -1 unless a progress line came earlier in this run.
        emit progress(percent);
    } else if (type == QLatin1String("progress")) {
        const QJsonValue v = o.value(QLatin1String("percent"));
        const double d = v.toDouble(-1);
        // Only whole numbers count; anything else is -1, and every value ends up in 0..100.
        const bool whole = v.isDouble() && std::isfinite(d) && d == std::floor(d);
        // 42 stays 42, 130 becomes 100, and 42.5 or a string gives 0. The clamp must precede the
        // cast, because converting a double too large for int is undefined.
        percent = whole ? int(std::clamp(d, 0.0, 100.0)) : 0;
        emit progress(percent);
    } else if (type == QLatin1String("result")) {
        // Only stored, since a later error line or the exit code can still overrule it. Missing
        // fields become empty strings.
        const QJsonObject a = o.value(QLatin1String("asset")).toObject();
        last_result.asset_id = a.value(QLatin1String("id")).toString();
        last_result.asset_name = a.value(QLatin1String("name")).toString();
        last_result.session_id = o.value(QLatin1String("sessionId")).toString();
        last_result.message = o.value(QLatin1String("message")).toString();
    } else if (type == QLatin1String("error")) {
        log_stream("stdout", line);
        // An error line without a code leaves the choice to the exit code, but its message still
        // serves as the technical text in fail.
        error_code = o.value(QLatin1String("code")).toString();
        error_message = o.value(QLatin1String("message")).toString();
    } else {
        log_stream("stdout", line);
    }
}

void nexo_upload::log_stream(const char* stream, const QByteArray& line)
{
    QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return;
    if (text.size() > log_text_limit) {
        text.truncate(log_text_limit);
        text += QChar(0x2026);
    }
    emit log_line(tr("helper %1: %2").arg(QLatin1String(stream), text));
}

void nexo_upload::on_finished(QProcess* from, int exit_code, QProcess::ExitStatus status)
{
    // Ignores a process that has been replaced, and an end that on_error has already reported.
    if (from != process || finish_handled || destroying)
        return;
    finish_handled = true;
    // Picks up output that came after the last read signal, then a last line without a newline,
    // which may be the result itself. This needs the process, so it has to come before
    // release_process.
    read_stdout();
    read_stderr();
    if (!stdout_buffer.trimmed().isEmpty())
        handle_line(stdout_buffer);
    if (!stderr_buffer.trimmed().isEmpty())
        log_stream("stderr", stderr_buffer);
    stdout_buffer.clear();
    stderr_buffer.clear();
    emit log_line(tr("helper exit %1").arg(exit_code));
    release_process();
    if (cancel_requested) {
        emit cancelled();
        return;
    }
    // A code sent by the helper outranks the exit code. A crash is judged like exit code 0, by the
    // result alone: with an asset id it is a success, without one it is upload_failed.
    if (!error_code.isEmpty()) {
        fail(error_code);
    } else if (status == QProcess::CrashExit || exit_code == 0) {
        if (!last_result.asset_id.isEmpty())
            emit succeeded(last_result);
        else
            fail(QStringLiteral("upload_failed"));
    } else if (exit_code == 2) {
        fail(QStringLiteral("usage"));
    } else if (exit_code == 3) {
        fail(QStringLiteral("reauth_required"));
    } else if (exit_code == 4) {
        fail(QStringLiteral("provider_unavailable"));
    } else {
        fail(QStringLiteral("upload_failed"));
    }
}

void nexo_upload::fail(const QString& code)
{
    // The second argument is the helper's message, or the code once more when there is none.
    emit failed(code, error_message.isEmpty() ? code : error_message);
}

void nexo_upload::on_error(QProcess* from, QProcess::ProcessError error)
{
    // FailedToStart is the one error that no finished signal follows; a crash, for instance, is
    // left to on_finished.
    if (from != process || error != QProcess::FailedToStart || finish_handled || destroying)
        return;
    finish_handled = true;
    // Read before release_process, which clears the pointer.
    const QString text = process->errorString();
    release_process();
    if (cancel_requested)
        emit cancelled();
    else
        emit failed(QStringLiteral("upload_failed"), text);
}

void nexo_upload::release_process()
{
    if (!process)
        return;
    disconnect(process, nullptr, this, nullptr);
    // Deferred because this runs inside slots called by the process's own signals.
    process->deleteLater();
    process = nullptr;
}
