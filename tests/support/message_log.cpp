#include "message_log.h"

#include <QLoggingCategory>
#include <QMutex>

namespace bl::test {

namespace {
QMutex mutex;
QStringList collected;
QtMessageHandler chained = nullptr;
} // namespace

message_log::message_log()
{
    QMutexLocker lock(&mutex);
    collected.clear();
    previous = qInstallMessageHandler(&message_log::handle);
    chained = previous;
}

message_log::~message_log()
{
    qInstallMessageHandler(previous);
}

QStringList message_log::messages() const
{
    QMutexLocker lock(&mutex);
    return collected;
}

bool message_log::contains(const QString& text) const
{
    const QStringList all = messages();
    for (const QString& message : all) {
        if (message.contains(text))
            return true;
    }
    return false;
}

QByteArray captured_log(const std::function<void()>& fn)
{
    QLoggingCategory::setFilterRules(QStringLiteral("vel.*=true\nbrightloom.*=true"));
    QByteArray text;
    {
        message_log log;
        fn();
        for (const QString& message : log.messages())
            text += message.toUtf8() + '\n';
    }
    QLoggingCategory::setFilterRules(QString());
    return text;
}

void message_log::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QtMessageHandler next;
    {
        QMutexLocker lock(&mutex);
        collected.append(text);
        next = chained;
    }
    if (next)
        next(type, context, text);
}

} // namespace bl::test
