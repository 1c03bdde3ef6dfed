#pragma once

#include "usage_price.h"

#include "vel/net/json_utils.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

namespace vel::api_proxy {

// Reading of the relay's "/token-info" reply and of the token counts that
// paid replies carry.
namespace token_info_reply {

// The reply's own fields, checked when "ok" is true.
const QList<json_utils::ExpectedFieldDef>& fields();

// A relay number as an int: 0 when missing or not integral.
int integer(const QJsonValue& value);

// Merges the valid entries of "price_information" into prices, replacing
// entries of the same id; an invalid entry is skipped with a warning.
void merge_prices(const QJsonObject& price_information, QMap<QString, usage_price>& prices);

} // namespace token_info_reply
} // namespace vel::api_proxy
