/*
 * Runs the local services as a child process and learns their addresses from a file they write.
 * start launches the program, polls until the file has content or the process has ended, and then
 * reads the three addresses. stop ends the process, and the destructor calls it too.
 */
#include "journey_services.h"

#include "journey_process.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace journey {

local_services::~local_services()
{
    stop();
}

bool local_services::start()
{
    const QString program = bl::test::binary_dir() + QStringLiteral("/tools/local_services/local_services");
    const QString urls = profile_folder() + QStringLiteral("/runtime/local_services.urls");
    // A file left by an earlier start in the same profile would satisfy the size test below at
    // once and give old addresses.
    QFile::remove(urls);
    process.setProgram(program);
    process.setArguments({QStringLiteral("--seed-profile"), QStringLiteral("--url-file"), urls,
                          QStringLiteral("--state-dir"), profile_folder() + QStringLiteral("/services")});
    // Their request lines, for a look after a failure.
    process.setStandardOutputFile(profile_folder() + QStringLiteral("/services.log"), QIODevice::Append);
    process.setStandardErrorFile(profile_folder() + QStringLiteral("/services.log"), QIODevice::Append);
    process.start();
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return false;
    }
    // The state is part of the condition so that a process that dies ends the wait early. It is
    // tested again afterwards, because the wait also succeeds in that case.
    if (!QTest::qWaitFor([&] { return QFile(urls).size() > 0 || process.state() == QProcess::NotRunning; },
                         30000) ||
        process.state() == QProcess::NotRunning) {
        error = QStringLiteral("the local services gave no addresses (see %1/services.log)")
                    .arg(profile_folder());
        return false;
    }
    QFile file(urls);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // Everything after the first '=' is kept: "relay=x?a=b" gives "x?a=b".
        const QString value = text.section('=', 1);
        if (text.startsWith(QLatin1String("relay=")))
            relay_url = value;
        else if (text.startsWith(QLatin1String("account=")))
            account_url = value;
        else if (text.startsWith(QLatin1String("connector=")))
            connector_url = value;
    }
    return !relay_url.isEmpty() && !account_url.isEmpty() && !connector_url.isEmpty();
}

void local_services::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // A process that ignores the terminate signal for ten seconds is killed, and then cannot save
    // its state.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace journey
