/*
 * Gathers Qt log output in lists shared by the whole process, since a Qt message handler is a
 * plain function without an object. Creating a log empties the lists and installs the handler;
 * destroying it puts the previous handler back. Logs must not overlap in time, because the lists
 * and the chained handler exist once.
 */
#include "message_log.h"

#include <QLoggingCategory>
#include <QMutex>

namespace bl::test {

namespace {
QMutex mutex;
QStringList collected;
QStringList categories;
QtMessageHandler chained = nullptr;
} // namespace

message_log::message_log()
{
    QMutexLocker lock(&mutex);
    collected.clear();
    categories.clear();
    previous = qInstallMessageHandler(&message_log::handle);
    // The lock is still held, so a message arriving on another thread right after the install
    // waits until the chained handler is known.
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

QStringList message_log::messages_with_categories() const
{
    QMutexLocker lock(&mutex);
    QStringList result;
    // handle() appends to both lists under one lock, so an index valid in one is valid in the
    // other.
    for (qsizetype i = 0; i < collected.size(); ++i)
        result << categories[i] + QStringLiteral(": ") + collected[i];
    return result;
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
        categories.append(QString::fromLatin1(context.category ? context.category : ""));
        next = chained;
    }
    // Called after the lock is released: a next handler that logs something itself would come back
    // here and block on the mutex.
    if (next)
        next(type, context, text);
}

} // namespace bl::test
