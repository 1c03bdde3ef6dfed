#pragma once

#include "upload_command.h"

#include <QNetworkAccessManager>
#include <QObject>

class QFile;
class QNetworkReply;

// Sends the file to the connector's upload endpoint and prints the helper's events; finished
// carries the exit code.
class upload_sender : public QObject
{
    Q_OBJECT
public:
    explicit upload_sender(const upload_command& command, QObject* parent = nullptr);

    void start();
    // One event line on standard output.
    static void print_event(const QJsonObject& event);
    static void print_error(const QString& code, const QString& message, int status = -1);

signals:
    void finished(int exit_code);

private:
    void on_reply(QNetworkReply* reply);

    upload_command command;
    QNetworkAccessManager network;
    QFile* file = nullptr;
    int last_percent = -1;
};
