#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QTimer;

namespace vel {

enum exif_error : qint32 {
    exif_no_error = 0,
    exif_timeout = 1,
    exif_aborted = 2,
};

class exif_response;

// What a task and its response share across threads. The worker may still
// hold the task after the caller has released its response, so the response
// is reached only through this state, under its mutex.
struct exif_response_state
{
    enum phase : int { waiting, ready, timed_out, aborted };

    std::atomic<int> current{waiting};
    QMutex mutex;
    QByteArray data;
    exif_response* response = nullptr;

    // Worker side: stores the output; ends the wait unless it already ended.
    void deliver(const QByteArray& output);
    // Worker side: ends the wait with "Aborted" (tool died or could not start).
    void abort();

private:
    void post_to_response(const char* slot);
};

// The pending answer of one ExifTool task; lives on the submitting thread.
class exif_response : public QObject
{
    Q_OBJECT
public:
    explicit exif_response(qint32 task_id);
    ~exif_response() override;

    qint32 task_id() const { return id; }
    std::shared_ptr<exif_response_state> shared_state() const { return state; }

    // Waits up to ms, processing events other than user input; true when the
    // output arrived in time.
    bool await(int ms);
    void await_async(int ms);

    bool is_ready() const;
    exif_error get_error() const;
    QByteArray get_data() const;
    QString error_string() const;
    static QString error_string(exif_error error);

public slots:
    void timeout();
    void mark_ready();
    void mark_aborted();

signals:
    void ready(vel::exif_response* request);
    void error(vel::exif_error error);
    void finished();

private:
    void stop_timer();

    const qint32 id;
    std::shared_ptr<exif_response_state> state;
    QTimer* timer = nullptr;
    bool announced = false;
};

} // namespace vel
