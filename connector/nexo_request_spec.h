#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vel::nexo {

// Query parameters, each kept as an encoded key=value item in the order added.
class query_items {
public:
    // Percent-encodes key and value; only letters, digits and "-._~" stay as they are.
    void add(const QString& key, const QString& value);
    const QList<QString>& items() const { return items_; }
    bool isEmpty() const { return items_.isEmpty(); }

private:
    QList<QString> items_;
};

// One request to the connector API.
struct request_spec {
    QByteArray method = "GET";
    QString path;
    query_items query;
    QByteArray body;
    QString content_type;
    bool nexo_auth = true;
    QString connection_id;
    QString provider_token;
    bool provider_token_is_nexo_token = false;
    int timeout_ms = 60000;
    int retries = 5;
};

} // namespace vel::nexo
