#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace bl::test {

// Collects every Qt log message while it lives, passing each one on to the
// handler before it (so QTest still sees them).
class message_log {
public:
    message_log();
    ~message_log();
    message_log(const message_log&) = delete;
    message_log& operator=(const message_log&) = delete;

    QStringList messages() const;
    bool contains(const QString& text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QtMessageHandler previous = nullptr;
};

} // namespace bl::test
