#pragma once

// The one way the program sends an HTTP request to a web service: automatic
// retries after refused or dropped connections and stalled downloads, the
// common identifying headers, and one `finished` per run on the handle.
//
// Plain http is sent only to loopback hosts; any other http URL (or a scheme
// other than http and https) ends the request with `finished` and a network
// reply whose error is QNetworkReply::ProtocolUnknownError. Requests with a
// credential header (its name contains "auth", "token" or "cookie") follow
// redirects only within the same origin.

#include "network_request_context.h"
#include "network_request_reply.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>

namespace vel::network_request {

// Operation form. The time-out (ms, -1 none) comes before the retry budget
// (-1 unlimited) in every form.
Reply* make_request(QNetworkAccessManager* manager, const QNetworkAccessManager::Operation& operation,
                    const QString& url, const QByteArray& body, const QString& content_type,
                    const int& timeout_ms, const int& retries, const QMap<QString, QString>& headers);

// Verb form: "GET", "HEAD", "PUT", "POST", "DELETE" (any case) map to their
// operation, any other verb is sent as given.
Reply* make_request(QNetworkAccessManager* manager, const QByteArray& verb, const QString& url,
                    const QByteArray& body, const QString& content_type, const int& timeout_ms,
                    const int& retries, const QMap<QString, QString>& headers);

// JSON object form: compact JSON body, content type "application/json".
Reply* make_request(QNetworkAccessManager* manager, const QNetworkAccessManager::Operation& operation,
                    const QString& url, const QJsonObject& body, const int& timeout_ms, const int& retries,
                    const QMap<QString, QString>& headers);

// Sends one attempt from the context.
void start_request_from_context(RequestContext* context);

// Sends the handle's request again after its retry_delay (1000 ms when below
// 1), without using up its retry budget. The handle emits `finished` again.
void start_request_from_reply_context(Reply* reply);

// "<application name>/<version> (<operating system product name>)".
QString get_user_agent();

// Delay in ms before an automatic retry, given the retries scheduled so far
// and the handle's retry_delay.
int retry_delay_for(int attempts, int reply_retry_delay);

} // namespace vel::network_request
