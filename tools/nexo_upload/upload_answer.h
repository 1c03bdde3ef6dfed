#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What the helper reports for the connector's answer to an upload: the event
// it prints and the code it exits with.
struct upload_answer
{
    QJsonObject event;
    int exit_code = 1;
};

// An "error" event; a status below 0 is left out.
QJsonObject upload_error_event(const QString& code, const QString& message, int status = -1);

// status: the reply's HTTP status, 0 without one; transport_error: why the
// transfer failed, empty when it went through.
upload_answer upload_answer_for(int status, const QString& transport_error, const QByteArray& body);
