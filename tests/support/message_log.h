#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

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
    // Each message as "category: text".
    QStringList messages_with_categories() const;
    bool contains(const QString& text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QtMessageHandler previous = nullptr;
};

// The Qt messages fn logs, each followed by a line end, with the program's categories that are
// off by default ("vel.*", "brightloom.*") turned on meanwhile.
QByteArray captured_log(const std::function<void()>& fn);

} // namespace bl::test
