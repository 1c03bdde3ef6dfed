#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the upload helper program once for one file and reduces its run to one outcome:
// succeeded, failed or cancelled. The tokens go to the helper's standard input only.
class nexo_upload : public QObject
{
    Q_OBJECT
public:
    struct request
    {
        QString helper;
        QString file_path;
        QString server;
        QString provider_id;
        QString parent_id;
        QString name;
        QString asset_id;
        QString nexo_token;
        QString provider_token;
        QString session_id;
    };

    struct result
    {
        QString asset_id;
        QString asset_name;
        QString message;
        QString session_id;
    };

    explicit nexo_upload(QObject* parent = nullptr);
    ~nexo_upload() override;

    // The helper beside the program (or in the bundle's resources when there is one).
    static QString helper_path();
    // Tests point the default helper elsewhere; an empty path restores the default.
    static void set_helper_path_for_tests(const QString& path);

    // The helper's command line for a request; no credential is ever part of it.
    static QStringList arguments_for(const request& r);
    // The compact JSON object written to the helper's standard input.
    static QByteArray stdin_for(const request& r);

    bool start(const request& r);
    bool is_running() const;
    void cancel();

    // Bytes the helper printed on standard output: complete lines are handled, a rest is kept.
    void take_output(const QByteArray& bytes);

signals:
    void progress(int percent);
    void succeeded(const nexo_upload::result& result);
    void failed(const QString& code, const QString& technical);
    void cancelled();
    void log_line(const QString& line);

private:
    void read_stdout();
    void read_stderr();
    void handle_line(const QByteArray& line);
    void log_stream(const char* stream, const QByteArray& line);
    void on_finished(QProcess* from, int exit_code, QProcess::ExitStatus status);
    void on_error(QProcess* from, QProcess::ProcessError error);
    void release_process();
    void fail(const QString& code);

    QPointer<QProcess> process;
    QByteArray stdout_buffer;
    QByteArray stderr_buffer;
    result last_result;
    QString error_code;
    QString error_message;
    int percent = -1;
    bool finish_handled = false;
    bool cancel_requested = false;
    bool destroying = false;
};

Q_DECLARE_METATYPE(nexo_upload::result)
