/*
 * Sends one file to the connector as a POST and reports on it in JSON lines. start() opens the
 * file, builds the address and headers, and gives the open file to the request as its body. From
 * then on the reply's signals drive the work: progress prints percentages, and the end leads to
 * on_reply(), which prints the last event and emits finished with the exit code. A file that
 * cannot be opened ends the run before a request is made.
 */
#include "upload_sender.h"

#include "upload_answer.h"

#include "vel/net/network_request.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

upload_sender::upload_sender(const upload_command& c, QObject* parent) : QObject(parent), command(c) {}

void upload_sender::print_event(const QJsonObject& event)
{
    // JSON escapes line breaks inside strings, so the one added here is the only one and an event
    // stays on one line.
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Output to a pipe is buffered in blocks; without the flush a reader would get the progress
    // late.
    std::fflush(stdout);
}

void upload_sender::print_error(const QString& code, const QString& message, int status)
{
    print_event(upload_error_event(code, message, status));
}

void upload_sender::start()
{
    // The transfer goes on after start() returns, so the file belongs to this object and not to
    // the function.
    file = new QFile(command.file, this);
    if (!file->open(QIODevice::ReadOnly)) {
        print_error("file_unreadable", "The file cannot be read: " + QFileInfo(command.file).fileName());
        emit finished(1);
        return;
    }
    QUrl url(command.server);
    // The endpoint is added to the server's own path: "/base" becomes
    // "/base/api/v1/assets/upload".
    url.setPath(url.path() + "/api/v1/assets/upload");
    QUrlQuery query;
    query.addQueryItem("provider", command.provider);
    if (command.asset_id.isEmpty())
        query.addQueryItem("parentId", command.parent);
    else
        query.addQueryItem("assetId", command.asset_id);
    query.addQueryItem("name", command.name);
    if (!command.session_id.isEmpty())
        query.addQueryItem("sessionId", command.session_id);
    url.setQuery(query);

    const QMap<QString, QString> headers{{"Authorization", "Bearer " + command.nexo_token},
                                         {"provider-authorization", "Bearer " + command.provider_token}};
    vel::network_request::request_options options;
    // The tokens must not follow a redirect at all: the connector answers here or not.
    options.follow_redirects = false;
    options.body_device = file;
    // An unset or non-numeric variable reads as 0, which leaves the option's default in place.
    const int idle_ms = qEnvironmentVariableIntValue("BL_UPLOAD_IDLE_TIMEOUT_MS");
    if (idle_ms > 0)
        options.idle_timeout_ms = idle_ms;
    print_event({{"type", "start"},
                 {"action", command.asset_id.isEmpty() ? "create" : "update"},
                 {"provider", command.provider},
                 {"bytes", double(file->size())}});
    auto* reply = vel::network_request::make_request(
        &network, "POST", url, QByteArray(),
        command.type.isEmpty() ? QStringLiteral("application/octet-stream") : command.type, headers, options);
    reply->setParent(this);
    connect(reply, &vel::network_request::Reply::upload_progress, this, [this](qint64 sent, qint64 total) {
        // Qt ends an upload with (0, 0): no news about this one.
        if (total <= 0)
            return;
        // The division rounds down, so 199 of 200 bytes is 99 and 100 appears only when everything
        // is sent.
        const int percent = int(sent * 100 / total);
        if (percent != last_percent) {
            last_percent = percent;
            print_event({{"type", "progress"}, {"percent", percent}});
        }
    });
    connect(reply, &vel::network_request::Reply::finished, this,
            [this](vel::network_request::Reply* done, QNetworkReply* raw) {
                // Deletion waits for the event loop because the object is still emitting this
                // signal.
                done->deleteLater();
                on_reply(raw);
            });
}

void upload_sender::on_reply(QNetworkReply* reply)
{
    // Without an HTTP response the attribute is empty and converts to 0, the value
    // upload_answer_for() takes as no status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool transferred = reply->error() == QNetworkReply::NoError;
    const upload_answer answer =
        upload_answer_for(status, transferred ? QString() : reply->errorString(), reply->readAll());
    print_event(answer.event);
    emit finished(answer.exit_code);
}
