#pragma once

#include "ai_model_info.h"

#include "vel/net/json_utils.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vel::api_proxy {

using model_catalogue = QMap<QString, ai_model_info>;

// Reading of the relay's "/model-info" answer into a catalogue.
namespace model_catalogue_reply {

// The members the answer must hold; it is ignored whole otherwise.
const QList<json_utils::ExpectedFieldDef>& fields();

// The catalogue the answer describes, without hidden, expired, unknown-type
// or wrong-version models; empty for an unsupported envelope version.
model_catalogue parse(const QJsonObject& answer, const QDateTime& now_utc = QDateTime::currentDateTimeUtc());

// A resolution number: a JSON number, the text "infinity", or {"s", "f"}
// meaning s * s * f pixels. Empty when the value is none of these.
std::optional<float> resolution_value(const QJsonValue& value);

} // namespace model_catalogue_reply
} // namespace vel::api_proxy
