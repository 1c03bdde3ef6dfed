#pragma once

#include "exif_response.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vel {

// Owns the stay-open ExifTool process on its own thread: queues tasks, sends
// them one at a time and splits the output back into one result per task.
class exiftool_worker : public QObject
{
    Q_OBJECT
public:
    enum WriteResult : int { all_written = 0, not_running = 1, incomplete = 2 };

    // program must be an absolute path; anything else never starts.
    explicit exiftool_worker(const QString& program, const QString& owner_name);
    ~exiftool_worker() override;

    static QByteArray gen_execute(qint32 task_id);
    static QByteArray gen_marker(qint32 task_id);

    // Where the marker of a task ends in buffer (-1 if absent): only a whole
    // "{ready<N>}" line counts.
    static qsizetype find_marker(const QByteArray& buffer, const QByteArray& marker);

public slots:
    void add_task(vel::exif_response* response, const QString& operation, const QByteArray& data);
    bool start();
    bool shutdown();
    void execute_task();
    void read_output();
    bool send_restart();
    // The caller of this task stopped waiting: drop it, and restart a tool
    // that is stuck on it.
    void abandon_task(qint32 task_id);

private:
    struct task
    {
        qint32 id = -1;
        QString operation;
        std::shared_ptr<exif_response_state> state;
        QByteArray data;
        int attempts = 0;
    };

    WriteResult write(const QByteArray& text);
    bool start_process(int wait_ms);
    void finish_head(const QByteArray* output);
    void abort_all();
    void on_finished(int exit_code, QProcess::ExitStatus status);
    void on_error_output();
    bool response_gone(const task& t) const;

    QProcess* process;
    QList<task> queue;
    bool busy = false;
    bool stopping = false; // our own stop or restart: not a death
    QByteArray expected_marker;
    QByteArray output_buffer;
    QString program;
    QStringList arguments;
};

} // namespace vel
