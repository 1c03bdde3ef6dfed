/*
 * Builds the client's requests from the stored sessions and service address, and ends handles with
 * success or failure. URLs and headers are put together when a reply is made, so each new reply
 * uses the tokens held at that moment. The replies become children of this object, which lets the
 * destructor find and delete them. Both ways of ending a handle pass the same guard before
 * owner->finish, so the first outcome stands and later ones are ignored.
 */
#include "nexo_client_details.h"

#include "nexo_client.h"

#include "vel/net/network_request.h"

#include <QNetworkReply>
#include <QUrl>

namespace vel::nexo {

client_details::client_details(client* owner_client) : owner(owner_client)
{
    // Manual is the default for requests that set no redirect policy of their own: a 3xx reply
    // comes back as it is instead of being followed.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

client_details::~client_details()
{
    // Must be set before any reply is deleted: from here on fail and succeed return at once and no
    // longer reach the owner, which is going away too.
    destroying = true;
    // Silence the transfers first so no handler runs while they are torn down.
    const auto raw_replies = network.findChildren<QNetworkReply*>();
    for (QNetworkReply* raw : raw_replies)
        raw->blockSignals(true);
    // The two make functions parent their replies directly to this object, so direct children are
    // enough.
    for (network_request::Reply* reply : findChildren<network_request::Reply*>(Qt::FindDirectChildrenOnly))
        delete reply;
    // The list is fetched again because deleting the wrappers may already have deleted some raw
    // replies, which would leave stale pointers in raw_replies.
    for (QNetworkReply* raw : network.findChildren<QNetworkReply*>())
        delete raw;
    refresh.nexo_refresh_waiters.clear();
    refresh.provider_refresh_waiters.clear();
}

QByteArray client_details::read_body(QNetworkReply* raw)
{
    return raw->isOpen() ? raw->readAll() : QByteArray();
}

void client_details::fail(QPointer<handle> h, const error_info& error)
{
    if (destroying || !h || h->finished)
        return;
    // An error made without a server reply carries status 0. The handle then keeps the status it
    // had: a login that times out after a 503 poll still shows 503.
    if (error.http_status != 0)
        h->http_status = error.http_status;
    h->error_provider = error.provider;
    h->set_error(error.kind, error.code, error.message, error.source, error.details);
    owner->finish(h);
}

void client_details::succeed(QPointer<handle> h)
{
    if (destroying || !h || h->finished)
        return;
    owner->finish(h);
}

// Joins with exactly one slash: a base ending in "/v1//" and the path "assets" give "/v1/assets",
// as does the path "/assets".
QString client_details::api_url(const QString& path, const query_items& items) const
{
    QString base = base_url;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString joined = path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
    QUrl url(joined, QUrl::TolerantMode);
    // A query already present in the base or path is kept and goes first: "a=1" there plus an
    // added "b=2" ends as "a=1&b=2".
    QStringList parts;
    if (url.hasQuery())
        parts = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::KeepEmptyParts);
    parts.append(items.items());
    if (parts.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(parts.join(QLatin1Char('&')), QUrl::TolerantMode);
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

QMap<QString, QString> client_details::auth_headers(const request_spec& spec) const
{
    QMap<QString, QString> headers;
    const QString& nexo_token = nexo_session.access_token;
    // Tokens come from the service: one holding a line break would add header lines.
    if (spec.nexo_auth && !nexo_token.isEmpty() && header_value_allowed(nexo_token))
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + nexo_token);
    // The first match wins: the Nexo token when the spec asks for it and one exists, then a token
    // given in the spec, then the connection's stored one. An unknown connection id yields a
    // default session and adds no entry to the map.
    QString provider_token;
    if (spec.provider_token_is_nexo_token && !nexo_token.isEmpty())
        provider_token = nexo_token;
    else if (!spec.provider_token.isEmpty())
        provider_token = spec.provider_token;
    else if (!spec.connection_id.isEmpty())
        provider_token = connections.value(spec.connection_id).access_token;
    if (!provider_token.isEmpty() && header_value_allowed(provider_token))
        headers.insert(QStringLiteral("provider-authorization"), QStringLiteral("Bearer ") + provider_token);
    return headers;
}

network_request::Reply* client_details::make_json_api_request_reply(const request_spec& spec)
{
    network_request::Reply* reply =
        network_request::make_request(&network, spec.method, api_url(spec.path, spec.query), spec.body,
                                      spec.content_type, spec.timeout_ms, spec.retries, auth_headers(spec));
    reply->setParent(this);
    return reply;
}

network_request::Reply* client_details::make_http_reply(QNetworkAccessManager::Operation operation,
                                                        const QString& url, const QByteArray& body,
                                                        const QString& content_type,
                                                        const QMap<QString, QString>& headers, int timeout_ms,
                                                        qint64 max_body_bytes)
{
    network_request::request_options options;
    options.retries = 0;
    options.follow_redirects = false;
    options.accept = QByteArray();
    // A time-out of 0 or less leaves the request layer's own default in place.
    if (timeout_ms > 0)
        options.idle_timeout_ms = timeout_ms;
    if (max_body_bytes >= 0)
        options.max_body_bytes = max_body_bytes;
    // Any operation other than POST is sent as GET.
    const QByteArray verb = operation == QNetworkAccessManager::PostOperation ? "POST" : "GET";
    network_request::Reply* reply = network_request::make_request(
        &network, verb, QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode), body, content_type, headers, options);
    reply->setParent(this);
    return reply;
}

} // namespace vel::nexo
