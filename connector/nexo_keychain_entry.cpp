/*
 * Runs keychain jobs without blocking and turns their results into plain continuations. write,
 * read and remove each create a job and pass it to run_job, which races the job against a timer
 * and delivers the first outcome from the event loop. Each method then decides which outcomes
 * count as success and logs the others through warn. The lambdas copy the key, so the
 * keychain_entry object may be gone before the answer comes.
 */
#include "nexo_keychain_entry.h"

#include "nexo_log.h"

#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>
#include <utility>

namespace vel::nexo {

int keychain_entry::wait_ms = 10000;

namespace {

struct job_result
{
    // False only when the time bound passed first; error then still reads NoError, so finished
    // must be tested along with it.
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString error_text;
    QByteArray data;
};

// Starts the job; done runs once, at its end or at the time bound, whichever
// comes first, and never inside this call (a backend may end a job in start).
// The job deletes itself when it ends, also after the bound.
void run_job(QKeychain::Job* job, const QString& key, std::function<void(const job_result&)> done)
{
    // Shared by the timer and the job. Whichever comes first takes the function out and leaves it
    // empty, so the other finds nothing to call.
    auto pending = std::make_shared<std::function<void(const job_result&)>>(
        [done = std::move(done)](const job_result& result) { QTimer::singleShot(0, [done, result] { done(result); }); });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    // A child of the job, so it is deleted with the job and cannot fire afterwards.
    auto* bound = new QTimer(job);
    bound->setSingleShot(true);
    QObject::connect(bound, &QTimer::timeout, job, [pending] {
        if (auto call = std::exchange(*pending, {}))
            call(job_result{});
    });
    QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job* ended) {
        auto call = std::exchange(*pending, {});
        if (!call)
            return;
        job_result result{true, ended->error(), ended->errorString(), {}};
        // Only a read job carries data; for the others it stays empty.
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(ended))
            result.data = read->binaryData();
        call(result);
    });
    // Both signals are connected and the timer is running before start, since a job may end inside
    // that call.
    bound->start(keychain_entry::wait_ms);
    job->start();
}

void warn(const char* what, const QString& key, const job_result& result, const QByteArray& secret = {})
{
    if (!result.finished) {
        qCWarning(nexo_log, "Keychain %s of \"%s\" gave no answer in time.", what, qUtf8Printable(key));
        return;
    }
    // A backend's message is not ours: it must not carry the secret into the log.
    QString text = result.error_text;
    if (!secret.isEmpty() && text.toUtf8().contains(secret))
        text.clear();
    qCWarning(nexo_log, "Keychain %s of \"%s\" failed (%d): %s", what, qUtf8Printable(key), int(result.error),
              qUtf8Printable(text));
}

} // namespace

keychain_entry::keychain_entry(QString service, QString key)
    : service_name(std::move(service)), entry_key(std::move(key))
{
}

void keychain_entry::write(const QByteArray& secret, std::function<void(bool)> done) const
{
    auto* job = new QKeychain::WritePasswordJob(service_name);
    job->setBinaryData(secret);
    // The secret is captured only so that warn can search the backend's message for it.
    run_job(job, entry_key, [key = entry_key, secret, done = std::move(done)](const job_result& result) {
        const bool ok = result.finished && result.error == QKeychain::NoError;
        if (!ok)
            warn("write", key, result, secret);
        if (done)
            done(ok);
    });
}

// done must be callable, as it is not tested here.
void keychain_entry::read(std::function<void(std::optional<QByteArray>)> done) const
{
    run_job(new QKeychain::ReadPasswordJob(service_name), entry_key,
            [key = entry_key, done = std::move(done)](const job_result& result) {
                if (result.finished && result.error == QKeychain::NoError) {
                    done(result.data);
                    return;
                }
                // A missing entry is an ordinary answer and is not logged, though the caller gets
                // the same empty result as after a failure.
                if (!result.finished || result.error != QKeychain::EntryNotFound)
                    warn("read", key, result);
                done(std::nullopt);
            });
}

void keychain_entry::remove(std::function<void(bool)> done) const
{
    run_job(new QKeychain::DeletePasswordJob(service_name), entry_key,
            [key = entry_key, done = std::move(done)](const job_result& result) {
                // An entry that was not there counts as removed, so removing twice succeeds both
                // times.
                const bool ok = result.finished &&
                                (result.error == QKeychain::NoError || result.error == QKeychain::EntryNotFound);
                if (!ok)
                    warn("removal", key, result);
                if (done)
                    done(ok);
            });
}

} // namespace vel::nexo
