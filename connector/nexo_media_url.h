#pragma once

#include <QMap>
#include <QString>

namespace vel::nexo {

enum class media_url_class { other = 0, media_download = 1, media_thumbnail = 2 };

// A download URL with its placeholders resolved.
struct resolved_media_url {
    QString url;
    QMap<QString, QString> headers;
    media_url_class media_class = media_url_class::other;
    bool replace_headers = false;
    bool missing_token = false;
    // Set when the URL asks for the DAM credential (whether or not there is one).
    bool uses_credential = false;
};

// Removes the placeholders from the URL and turns them into headers or the
// credential taken from the provider access token's payload. Headers that are
// not valid HTTP tokens, carry control characters or would change the framing
// or the cookies are not set.
resolved_media_url resolve_placeholders(QString url, const QString& provider_token);

// Query items in their encoded form, as the URL rules of the downloads treat them.
class media_query {
public:
    explicit media_query(const QString& url);
    QString value(const QString& key) const;
    void remove(const QString& key);
    // Drops empty items and items that are exactly "=".
    void drop_empty();
    QString rebuilt() const;

private:
    QString base;
    QStringList items;
};

// A header name and value that may be sent as asked by a URL placeholder.
bool placeholder_header_allowed(const QString& name, const QString& value);

// No control character but tab: Qt sends a value as it stands, so a line
// break in it would add header lines of its own.
bool header_value_allowed(const QString& value);

} // namespace vel::nexo
