#pragma once

// The one way the program sends an HTTP request to a web service: automatic
// retries after refused or dropped connections and stalled downloads, the
// common identifying headers, and one `finished` per run on the handle.
//
// Every request keeps the rules of request_rules.h: plain http only to this
// computer (else `finished` comes with QNetworkReply::ProtocolUnknownError and
// nothing is sent); every redirect hop is checked before it is followed, and
// a request carrying credentials (a credential header or a body) never follows
// one to another origin (InsecureRedirectError); a reply body past its cap
// ends the attempt (ProtocolFailure); so does an attempt in which nothing
// moves for its idle time-out (TimeoutError). TLS errors are never ignored.
// Such an ending is logged on "vel.net", is final (no retry), and its network
// reply tells why in its error text and through network_failed_reply::verdict_of.

#include "network_request_context.h"
#include "network_request_reply.h"
#include "request_options.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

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

// Options form: everything the other forms set and what they leave at its
// default (request_options.h). The URL is taken as given.
Reply* make_request(QNetworkAccessManager* manager, const QByteArray& verb, const QUrl& url,
                    const QByteArray& body, const QString& content_type, const QMap<QString, QString>& headers,
                    const request_options& options);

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
