// nexo-upload: uploads one file into a DAM folder through the connector service.
//   nexo-upload upload --server S --provider P --file F (--parent D | --asset-id A) --name N [--type T]
// Standard input: {"nexoToken", "providerToken"[, "sessionId"]}. Standard output: one JSON event a
// line ("start", "progress", "result", "error"). Exit: 0 done, 2 usage, 3 log in again,
// 4 the DAM takes no uploads, 1 anything else.
#include "upload_command.h"
#include "upload_sender.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

int usage(const QString& why)
{
    upload_sender::print_error("usage", why);
    std::fprintf(stderr, "nexo-upload: %s\n", why.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    upload_command command;
    QString why;
    if (!command.parse_arguments(app.arguments().mid(1), why))
        return usage(why);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return usage("standard input cannot be read");
    QByteArray credentials = input.readAll();
    const bool read = command.parse_credentials(credentials, why);
    credentials.fill('\0');
    if (!read)
        return usage(why);
    const QString refusal = command.server_refusal();
    if (!refusal.isEmpty())
        return usage(refusal);
    upload_sender sender(command);
    QObject::connect(&sender, &upload_sender::finished, &app, [](int code) { QCoreApplication::exit(code); });
    QTimer::singleShot(0, &sender, &upload_sender::start);
    return app.exec();
}
