#include "nexo_keychain_entry.h"

#include "nexo_log.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>
#include <utility>

namespace vel::nexo {

int keychain_entry::wait_ms = 10000;

namespace {

struct job_result
{
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString error_text;
    QByteArray data;
};

// Starts the job and waits for its end or the time bound. The job deletes
// itself when it ends, also after a wait that gave up on it.
std::shared_ptr<job_result> run_job(QKeychain::Job* job, const QString& key)
{
    auto result = std::make_shared<job_result>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [result, &loop](QKeychain::Job* done) {
        result->finished = true;
        result->error = done->error();
        result->error_text = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            result->data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(keychain_entry::wait_ms, &loop, &QEventLoop::quit);
    job->start();
    if (!result->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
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

bool keychain_entry::write(const QByteArray& secret) const
{
    auto* job = new QKeychain::WritePasswordJob(service_name);
    job->setBinaryData(secret);
    const auto result = run_job(job, entry_key);
    const bool ok = result->finished && result->error == QKeychain::NoError;
    if (!ok)
        warn("write", entry_key, *result, secret);
    return ok;
}

std::optional<QByteArray> keychain_entry::read() const
{
    const auto result = run_job(new QKeychain::ReadPasswordJob(service_name), entry_key);
    if (result->finished && result->error == QKeychain::NoError)
        return result->data;
    if (!result->finished || result->error != QKeychain::EntryNotFound)
        warn("read", entry_key, *result);
    return std::nullopt;
}

bool keychain_entry::remove() const
{
    const auto result = run_job(new QKeychain::DeletePasswordJob(service_name), entry_key);
    const bool ok = result->finished &&
                    (result->error == QKeychain::NoError || result->error == QKeychain::EntryNotFound);
    if (!ok)
        warn("removal", entry_key, *result);
    return ok;
}

} // namespace vel::nexo
