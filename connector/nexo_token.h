#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vel::nexo {

// The JSON payload of an access token (its second '.'-separated part); empty when unreadable.
QJsonObject token_payload(const QString& token);

// The token's "exp" claim as a UTC date-time; invalid when the token carries none.
QDateTime token_expiry(const QString& token);

// A listing's "more" value as cursor text.
QString json_more_to_string(const QJsonValue& more);

} // namespace vel::nexo
