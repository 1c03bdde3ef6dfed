/*
 * Turns Qt messages into prefixed console lines and keeps Qt's network categories quiet.
 * message_handler formats each message and writes it as one piece under console_mutex, with
 * critical and fatal ones going to stderr. A fatal message also raises a message box.
 */
#include "vel/log/qt_message_handler.h"

#include "vel/core/user_notice.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <cstring>
#include <iostream>

namespace vel {

namespace {

// Atomic because messages can arrive on any thread while the setting is changed.
std::atomic<bool> location_wanted{false};
QLoggingCategory::CategoryFilter previous_filter = nullptr;

const char* prefix_of(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "Debug: ";
    case QtInfoMsg: return "Info: ";
    case QtWarningMsg: return "Warning: ";
    case QtCriticalMsg: return "Critical: ";
    case QtFatalMsg: return "Fatal: ";
    }
    return nullptr;
}

// Network categories can print request headers, and with them credentials.
void network_categories_off(QLoggingCategory* category)
{
    // The earlier filter runs first so that the switch-off below has the last word. The pointer is
    // still null while installFilter runs, when Qt already calls this for existing categories.
    if (previous_filter)
        previous_filter(category);
    // Compares the first 10 characters, so "qt.network.ssl" matches too.
    if (std::strncmp(category->categoryName(), "qt.network", 10) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

std::string formatted_line(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QByteArray utf8 = qFormatLogMessage(type, context, message).toUtf8();
    std::string line(utf8.constData());
    // Qt leaves file and function null when a message carries no location, as is usual in release
    // builds.
    if ((type == QtFatalMsg || location_wanted) && context.file && context.function) {
        line += " (";
        line += context.file;
        line += ":" + std::to_string(context.line) + ", ";
        line += context.function;
        line += ")";
    }
    return line;
}

void show_fatal_box(const QString& message)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Widgets may be used only in the application's thread; a fatal message from elsewhere gets
    // its console line alone.
    if (!app || QThread::currentThread() != app->thread())
        return;
    user_notice::tell(user_notice::kind::critical, nullptr,
                      QCoreApplication::translate("vel::qt_message_handler", "Fatal error"),
                      QCoreApplication::translate("vel::qt_message_handler",
                                                  "%1 encountered a fatal error and must be terminated:\n%2")
                          .arg(QGuiApplication::applicationDisplayName(), message));
}

void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("libpng warning: iCCP: known incorrect sRGB profile"))
        return;
    const char* prefix = prefix_of(type);
    if (!prefix)
        return;
    // One write per line, so that a tee sees it whole even beside plain console writes of other threads.
    const std::string line = prefix + formatted_line(type, context, message) + '\n';
    {
        std::lock_guard lock(console_mutex());
        std::ostream& out = (type == QtCriticalMsg || type == QtFatalMsg) ? std::cerr : std::cout;
        out << line << std::flush;
    }
    // Comes after the lock's scope, so other threads can still log while the box is up. Qt ends
    // the program once the handler returns from a fatal message.
    if (type == QtFatalMsg)
        show_fatal_box(message);
}

} // namespace

std::mutex& console_mutex()
{
    static std::mutex mutex;
    return mutex;
}

void install_qt_message_handler(bool install, bool with_location)
{
    location_wanted = with_location;
    qInstallMessageHandler(install ? message_handler : nullptr);
    // The static runs this once. Installing again would return our own filter as the previous one,
    // and it would then call itself without end.
    static const bool filter_installed = [] {
        previous_filter = QLoggingCategory::installFilter(network_categories_off);
        return true;
    }();
    (void)filter_installed;
}

} // namespace vel
