/*
 * Turns the price part of a token balance reply into usage_price values. merge_prices walks the
 * entries and hands each to parse_price, which checks the fields first and then the unit and mode
 * words. An entry that fails one of these checks yields nullopt, so the map keeps whatever it held
 * for that id.
 */
#include "token_info_reply.h"

#include "relay_log.h"

#include <optional>

namespace vel::api_proxy::token_info_reply {

namespace {

using json_utils::ExpectedFieldDef;

const QList<ExpectedFieldDef>& price_fields()
{
    static const QList<ExpectedFieldDef> list{
        {"cost_unit", QJsonValue::String, true, true},
        {"per_reference_image_price", QJsonValue::Double, true, true},
        {"service_price", QJsonValue::Double, true, true},
        {"pricing_mode", QJsonValue::String, true, true},
    };
    return list;
}

std::optional<price_unit> parse_unit(const QString& text)
{
    if (text == QLatin1String("tokens"))
        return tokens;
    if (text == QLatin1String("credits"))
        return credits;
    return std::nullopt;
}

std::optional<pricing_mode> parse_mode(const QString& text)
{
    // The reply's words differ from the enum's names: "fixed" is static_pricing. The comparison is
    // case-sensitive, so "Fixed" gives nullopt.
    if (text == QLatin1String("fixed"))
        return static_pricing;
    if (text == QLatin1String("dynamic"))
        return dynamic_pricing;
    return std::nullopt;
}

std::optional<usage_price> parse_price(const QString& id, const QJsonObject& entry)
{
    // Runs before a field is read, so a malformed entry is dropped whole instead of being filled
    // up with defaults.
    const auto check = json_utils::check_json_object_fields(entry, price_fields());
    if (!check.ok) {
        qCWarning(relaygate_common, "Skipping entry: Price information for id %s has invalid schema: %s (%s).",
            qUtf8Printable(id), qUtf8Printable(check.error), qUtf8Printable(check.detail));
        return std::nullopt;
    }
    usage_price price;
    price.base_cost = integer(entry.value("service_price"));
    price.per_input_image = integer(entry.value("per_reference_image_price"));

    const QString unit_text = entry.value("cost_unit").toString();
    const auto unit = parse_unit(unit_text);
    // An unknown unit must not fall back to the struct's default, tokens: the price would then be
    // shown in the wrong currency.
    if (!unit) {
        qCWarning(relaygate_common, "Skipping entry: Price information for id %s has invalid cost_unit=\"%s\".",
            qUtf8Printable(id), qUtf8Printable(unit_text));
        return std::nullopt;
    }
    const QString mode_text = entry.value("pricing_mode").toString();
    const auto mode = parse_mode(mode_text);
    if (!mode) {
        qCWarning(relaygate_common, "Skipping entry: Price information for id %s has invalid pricing_mode=\"%s\".",
            qUtf8Printable(id), qUtf8Printable(mode_text));
        return std::nullopt;
    }
    price.unit = *unit;
    price.mode = *mode;
    return price;
}

} // namespace

const QList<ExpectedFieldDef>& fields()
{
    static const QList<ExpectedFieldDef> list{
        {"token_limit", QJsonValue::Double, true, true},
        {"token_used", QJsonValue::Double, true, true},
        {"subscription_product", QJsonValue::String, false, true},
        {"price_information", QJsonValue::Object, true, true},
    };
    return list;
}

int integer(const QJsonValue& value)
{
    // The fallback also covers values that are not numbers or exceed int: 12.0 gives 12, while
    // 12.5 and "12" give 0.
    return value.toInt(0);
}

void merge_prices(const QJsonObject& price_information, QMap<QString, usage_price>& prices)
{
    // Ids absent from the object stay untouched: prices for a and b merged with b and c leave a,
    // the new b and c. A value that is not an object reaches parse_price as an empty one.
    for (auto it = price_information.begin(); it != price_information.end(); ++it) {
        if (const auto price = parse_price(it.key(), it.value().toObject()))
            prices.insert(it.key(), *price);
    }
}

} // namespace vel::api_proxy::token_info_reply
