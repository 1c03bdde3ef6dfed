/*
 * Starts an Xvfb process, learns its display number from its standard output and stops it in the
 * destructor. Without the program, or without a number, the display stays empty and the
 * application keeps its usual platform. use_for_application has to run before the application
 * object is made, because Qt chooses its platform at that point.
 */
#include "private_x_server.h"

#include <QStandardPaths>

namespace bl::test {

private_x_server::private_x_server()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return;
    // -displayfd 1: the server picks a free display and prints its number.
    server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    if (!server.waitForStarted(10000))
        return;
    QByteArray out;
    // The number may arrive in pieces, and the line break marks its end. The output "99" gives the
    // display ":99".
    while (!out.contains('\n') && server.waitForReadyRead(20000))
        out += server.readAllStandardOutput();
    const QByteArray number = out.trimmed();
    if (!number.isEmpty())
        display_ = QLatin1Char(':') + QString::fromLatin1(number);
}

private_x_server::~private_x_server()
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    server.waitForFinished(5000);
}

void private_x_server::use_for_application() const
{
    if (display_.isEmpty())
        return;
    qputenv("DISPLAY", display_.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace bl::test
