#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace myvel {

// Whether the account service has answered the token check that the program waits on: the AI
// services get the account's id from that answer, so without it there are no models and no token
// balance. While it has not, the watch knows where the service is and why it did not answer, and
// asks for the check again: on a timer that starts at a few seconds and backs off to a minute, and
// whenever the user clicks or types (no sooner than a moment after the last try).
class account_service_watch : public QObject
{
    Q_OBJECT

public:
    static constexpr int first_retry_ms = 5000;
    static constexpr int longest_retry_ms = 60000;
    static constexpr int least_gap_ms = 2000;

    account_service_watch();

    bool unreachable() const { return !why.isEmpty(); }
    QString address() const { return where; }
    QString reason() const { return why; }
    const QTimer& retry_timer() const { return retry; }

    // A token check went out; it ended with no answer the program could use, or it ended otherwise.
    void check_started();
    void check_failed(const QString& address, const QString& reason);
    void check_done();
    // The user wants the models now: a check at once, unless one is out or the service answers.
    void retry_now();

signals:
    void retry_wanted();
    void became_unreachable(const QString& address, const QString& reason);
    void became_reachable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString where;
    QString why;
    bool checking = false;
    int next_delay_ms = first_retry_ms;
    QTimer retry;
    QElapsedTimer since_try;
};

} // namespace myvel
