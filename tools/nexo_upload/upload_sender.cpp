#include "upload_sender.h"

#include "upload_answer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

upload_sender::upload_sender(const upload_command& c, QObject* parent) : QObject(parent), command(c) {}

void upload_sender::print_event(const QJsonObject& event)
{
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void upload_sender::print_error(const QString& code, const QString& message, int status)
{
    print_event(upload_error_event(code, message, status));
}

void upload_sender::start()
{
    file = new QFile(command.file, this);
    if (!file->open(QIODevice::ReadOnly)) {
        print_error("file_unreadable", "The file cannot be read: " + QFileInfo(command.file).fileName());
        emit finished(1);
        return;
    }
    QUrl url(command.server);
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

    QNetworkRequest request(url);
    // The tokens must not follow a redirect to some other host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + command.nexo_token.toUtf8());
    request.setRawHeader("provider-authorization", "Bearer " + command.provider_token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      command.type.isEmpty() ? QStringLiteral("application/octet-stream") : command.type);
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    print_event({{"type", "start"},
                 {"action", command.asset_id.isEmpty() ? "create" : "update"},
                 {"provider", command.provider},
                 {"bytes", double(file->size())}});
    QNetworkReply* reply = network.post(request, file);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        const int percent = total > 0 ? int(sent * 100 / total) : 0;
        if (percent != last_percent) {
            last_percent = percent;
            print_event({{"type", "progress"}, {"percent", percent}});
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { on_reply(reply); });
}

void upload_sender::on_reply(QNetworkReply* reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool transferred = reply->error() == QNetworkReply::NoError;
    const upload_answer answer = upload_answer_for(status, transferred ? QString() : reply->errorString(), reply->readAll());
    print_event(answer.event);
    emit finished(answer.exit_code);
}
