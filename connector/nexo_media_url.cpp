/*
 * Turns a download URL that carries $...$ placeholders into a plain URL plus request headers.
 * resolve_placeholders takes the markers out in a fixed order: the credential and cache markers
 * first, then the static headers, then the JSON headers, which may merge with or clear what was
 * gathered before. Credential text enters the URL only after that, and media_query then tidies the
 * query. Headers named by the URL must pass placeholder_header_allowed, while the credential
 * itself is checked with header_value_allowed.
 */
#include "nexo_media_url.h"

#include "nexo_log.h"
#include "nexo_token.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace vel::nexo {

namespace {

QString key_of(const QString& item)
{
    // Cuts at the first "=", so "a=b=c" has the key "a" and an item without "=" is its own key.
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? item : item.left(eq);
}

bool is_token_char(QChar c)
{
    // Only ASCII letters and digits count, so a name with an accented letter is no token.
    static const QString specials = QStringLiteral("!#$%&'*+-.^_`|~");
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || specials.contains(c);
}

// Sets a placeholder header when it is safe to send; says which one was refused, never its value.
void set_header(QMap<QString, QString>& headers, const QString& name, const QString& value)
{
    // The name is percent-encoded for the log, so a line break in it cannot start a log line of
    // its own.
    if (placeholder_header_allowed(name, value))
        headers.insert(name, value);
    else
        qCWarning(nexo_log, "Download URL asked for the header \"%s\", which is not sent.",
                  QString::fromLatin1(QUrl::toPercentEncoding(name)).toUtf8().constData());
}

QString remove_all(QString url, const QString& text, bool* found = nullptr)
{
    // Must be tested before the removal; found is set to true or false on each call, so callers
    // can reuse one variable.
    if (found)
        *found = url.contains(text);
    return url.remove(text);
}

void apply_static_headers(QString& url, QMap<QString, QString>& headers)
{
    // The name needs at least one character, the value may be empty.
    // "$HEADER_VALUE_STATIC_ENCODED_X-A=b%20c$" sets X-A to "b c".
    static const QRegularExpression pattern(QStringLiteral("\\$HEADER_VALUE_STATIC_ENCODED_([^=$]+)=([^$]*)\\$"));
    QStringList matched;
    for (auto it = pattern.globalMatch(url); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Decoded before the check, so that "%0A" is seen as the line break it stands for and
        // refused.
        set_header(headers, QUrl::fromPercentEncoding(m.captured(1).toUtf8()),
                   QUrl::fromPercentEncoding(m.captured(2).toUtf8()));
        matched.append(m.captured(0));
    }
    // Each removal takes out every occurrence, so for a placeholder given twice the second pass
    // finds nothing.
    for (const QString& text : matched)
        url.remove(text);
}

// Without the marker, "headers" and "type" are ordinary parameters and stay in the URL. With it,
// both are read and taken out, even when the JSON turns out to be unusable.
void apply_request_headers(QString& url, resolved_media_url& result)
{
    bool found = false;
    url = remove_all(url, QStringLiteral("$REQUEST_HEADERS$"), &found);
    if (!found)
        return;
    media_query query(url);
    const QString headers_text = query.value(QStringLiteral("headers"));
    QString type = query.value(QStringLiteral("type"));
    query.remove(QStringLiteral("headers"));
    query.remove(QStringLiteral("type"));
    url = query.rebuilt();
    // Text that is not a JSON object gives an empty object and adds no header; "replace" still
    // clears the earlier ones.
    const QJsonObject json = QJsonDocument::fromJson(headers_text.toUtf8()).object();
    if (type.isEmpty())
        type = QStringLiteral("merge");
    if (type == QLatin1String("replace"))
        result.headers.clear();
    // If Authorization is already set and the JSON names it too, "merge" takes the JSON value and
    // "overwrite" keeps the earlier one. An unknown type works like "merge".
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        if (type == QLatin1String("overwrite") && result.headers.contains(it.key()))
            continue;
        set_header(result.headers, it.key(), it.value().toString());
    }
    result.replace_headers = type == QLatin1String("replace");
}

} // namespace

media_query::media_query(const QString& url)
{
    QUrl parsed(url, QUrl::TolerantMode);
    if (parsed.hasQuery())
        items = parsed.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::KeepEmptyParts);
    // A null query also removes the "?"; a fragment stays in base.
    parsed.setQuery(QString());
    base = QString::fromUtf8(parsed.toEncoded(QUrl::FullyEncoded));
}

QString media_query::value(const QString& key) const
{
    // Gives the decoded value of the first item with this key, or an empty string if there is
    // none.
    return QUrlQuery(items.join(QLatin1Char('&'))).queryItemValue(key, QUrl::FullyDecoded);
}

void media_query::remove(const QString& key)
{
    // Removes every duplicate of the key, compared in encoded form, and empty items as well:
    // "a=1&&type=x" without "type" is "a=1".
    items.removeIf([&](const QString& item) { return item.isEmpty() || key_of(item) == key; });
}

void media_query::drop_empty()
{
    items.removeIf([](const QString& item) { return item.isEmpty() || item == QLatin1String("="); });
}

QString media_query::rebuilt() const
{
    QUrl url(base, QUrl::TolerantMode);
    if (items.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(items.join(QLatin1Char('&')), QUrl::TolerantMode);
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

bool placeholder_header_allowed(const QString& name, const QString& value)
{
    static const QSet<QString> reserved{QStringLiteral("host"), QStringLiteral("content-length"),
                                        QStringLiteral("transfer-encoding"), QStringLiteral("connection"),
                                        QStringLiteral("cookie")};
    // The empty test is needed because all_of is true for an empty range.
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), is_token_char))
        return false;
    // The set is in lower case, so the name must be lowered for "Host" to match.
    if (reserved.contains(name.toLower()))
        return false;
    return header_value_allowed(value);
}

bool header_value_allowed(const QString& value)
{
    return std::none_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() < 0x20 ? c != QLatin1Char('\t') : c.unicode() == 0x7f;
    });
}

resolved_media_url resolve_placeholders(QString url, const QString& provider_token)
{
    resolved_media_url result;
    // A credential that cannot be a header value counts as none: nothing is sent with it.
    QString credential = token_payload(provider_token).value(QLatin1String("payload")).toString();
    if (!header_value_allowed(credential))
        credential.clear();
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(credential));
    const QString encoded_bearer = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Bearer ") + credential));
    bool needs_credential = false;
    bool found = false;
    url = remove_all(url, QStringLiteral("$AUTH_HEADER_PAYLOAD_BEARER$"), &found);
    if (found) {
        // Set even when the credential is empty; missing_token tells the caller about that case.
        result.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + credential);
        needs_credential = true;
    }
    url = remove_all(url, QStringLiteral("$AUTH_HEADER_PAYLOAD_APITOKEN$"), &found);
    if (found) {
        // Replaces the Bearer value if the URL carries both markers.
        result.headers.insert(QStringLiteral("Authorization"), QStringLiteral("apiToken ") + credential);
        needs_credential = true;
    }
    url = remove_all(url, QStringLiteral("$NO_AUTH$"));
    url = remove_all(url, QStringLiteral("$FORCE_DOWNLOAD$"));
    url = remove_all(url, QStringLiteral("$NO_CACHE$"), &found);
    if (found)
        result.headers.insert(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
    apply_static_headers(url, result.headers);
    apply_request_headers(url, result);
    // Must be asked before the replacements below, which erase the markers.
    if (url.contains(QLatin1String("$AUTH_PAYLOAD_BEARER$")) || url.contains(QLatin1String("$AUTH_PAYLOAD$")))
        needs_credential = true;
    // Percent-encoding turns "$" into "%24", so the inserted text cannot form a new placeholder. A
    // credential "a/b" becomes "Bearer%20a%2Fb" here.
    url.replace(QStringLiteral("$AUTH_PAYLOAD_BEARER$"), encoded_bearer);
    url.replace(QStringLiteral("$AUTH_PAYLOAD$"), encoded);
    result.uses_credential = needs_credential;
    result.missing_token = needs_credential && credential.isEmpty();
    media_query final_query(url);
    // Removed markers can leave empty items behind: "?$NO_AUTH$&a=1" has become "?&a=1" and ends
    // as "?a=1".
    final_query.drop_empty();
    result.url = final_query.rebuilt();
    return result;
}

} // namespace vel::nexo
