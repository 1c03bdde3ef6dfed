/*
 * Builds the model catalogue, keyed by model id, from the relay's JSON answer. parse checks the
 * envelope version first, then reads the ratio tables and defaults, because each model refers to
 * tables by name and falls back to the defaults for limits it lacks. A model that cannot be used
 * is skipped without affecting the others. The current time comes in as a parameter, so the result
 * depends only on the arguments.
 */
#include "model_catalogue.h"

#include "thirdparty_log.h"
#include "token_info_reply.h"

#include <QHash>
#include <QJsonArray>

#include <limits>

namespace vel::api_proxy::model_catalogue_reply {

namespace {

using json_utils::ExpectedFieldDef;

// Both the envelope version and each model's process version are compared with this number, so
// changing it moves both gates.
constexpr int supported_version = 1;

// The aspect ratio bounds stay empty when the answer gives no number, which keeps "no bound" apart
// from a bound of 0. The other members use 0 for a missing value.
struct catalogue_defaults {
    int input_width_min = 0;
    int input_height_min = 0;
    std::optional<float> aspect_ratio_min;
    std::optional<float> aspect_ratio_max;
    int edge_length_limit = 0;
    int pixel_count_limit = 0;
};

using table_map = QHash<QString, aspect_ratio_table>;

int integer(const QJsonValue& value)
{
    return token_info_reply::integer(value);
}

// Null, text and a missing key all give an empty result, not 0.
std::optional<float> number_if_present(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return float(value.toDouble());
}

// Maps each table's name to its ratios in the order listed: a table "wide" with the pair w 16, h 9
// yields one ratio of 16 to 9. When a name occurs twice, the later table replaces the earlier one.
table_map read_tables(const QJsonArray& tables)
{
    table_map map;
    for (const QJsonValue& table : tables) {
        const QJsonObject object = table.toObject();
        aspect_ratio_table values;
        for (const QJsonValue& pair : object.value("values").toArray()) {
            const QJsonObject ratio = pair.toObject();
            values.append(aspect_ratio{integer(ratio.value("w")), integer(ratio.value("h"))});
        }
        map.insert(object.value("name").toString(), values);
    }
    return map;
}

// The value when the object has the key (0 when not integral, even null);
// a limit below 0 means nothing the size rules can use and counts as missing.
std::optional<int> limit_value(const QJsonObject& object, const char* key)
{
    if (!object.contains(QLatin1String(key)))
        return std::nullopt;
    const int value = integer(object.value(QLatin1String(key)));
    // A present 0 is kept and so overrides a default, while -1 gives way to it.
    return value < 0 ? std::nullopt : std::optional<int>(value);
}

catalogue_defaults read_defaults(const QJsonObject& object)
{
    catalogue_defaults defaults;
    defaults.input_width_min = integer(object.value("input_width_min"));
    defaults.input_height_min = integer(object.value("input_height_min"));
    defaults.aspect_ratio_min = number_if_present(object.value("aspect_ratio_min"));
    defaults.aspect_ratio_max = number_if_present(object.value("aspect_ratio_max"));
    defaults.edge_length_limit = limit_value(object, "edge_length_limit").value_or(0);
    defaults.pixel_count_limit = limit_value(object, "pixel_count_limit").value_or(0);
    return defaults;
}

// The fallback applies only when the key is absent. A key holding null or text gives 0: with a
// default of 0.5, a model that states null ends up with 0, not 0.5.
std::optional<float> own_bound(const QJsonObject& model, const char* key, std::optional<float> fallback)
{
    if (!model.contains(QLatin1String(key)))
        return fallback;
    const QJsonValue value = model.value(QLatin1String(key));
    return value.isDouble() ? float(value.toDouble()) : 0.0f;
}

bool version_supported(const QString& vendor, const QString& name, int version)
{
    if (version < supported_version) {
        qCCritical(thirdparty_log,
            "Model process version on %s model %s is too old. Got %d but minimum supported version is %d. Skipping model.",
            qUtf8Printable(vendor), qUtf8Printable(name), version, supported_version);
        return false;
    }
    if (version > supported_version) {
        qCCritical(thirdparty_log,
            "Model process version on %s model %s is too new. Got %d but latest supported version is %d. Skipping model.",
            qUtf8Printable(vendor), qUtf8Printable(name), version, supported_version);
        return false;
    }
    return true;
}

// A model whose end time is missing, not text or unparsable counts as not expired and stays in the
// catalogue.
bool expired(const QJsonObject& model, const QDateTime& now_utc)
{
    const QJsonValue value = model.value("available_until");
    if (!value.isString())
        return false;
    QDateTime until = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!until.isValid())
        return false;
    // A time without an offset is the relay's, which keeps UTC.
    if (until.timeSpec() == Qt::LocalTime)
        until.setTimeSpec(Qt::UTC);
    // The end time itself already counts as expired. The comparison is between instants, so 12:00
    // with offset +02:00 ends at 10:00 UTC, while 12:00 without an offset ends at 12:00 UTC.
    return now_utc >= until;
}

// The match is exact and case-sensitive: "Image" gives no type, and read_model then skips the
// model with a warning.
std::optional<ai_model_type> model_type_of(const QJsonValue& value)
{
    const QString text = value.toString();
    if (value.isString() && text == QLatin1String("image"))
        return ai_model_type::image;
    if (value.isString() && text == QLatin1String("text"))
        return ai_model_type::text;
    return std::nullopt;
}

// A missing key is handled like a malformed value: both warn and give the fallback. fallback_text
// only describes the fallback in the log, so callers must keep the two in step.
float range_value(const QJsonObject& range, const char* key, const QString& label, const char* what,
                  const char* fallback_text, float fallback)
{
    const QJsonValue value = range.value(QLatin1String(key));
    if (const auto parsed = resolution_value(value))
        return *parsed;
    qCWarning(thirdparty_log).noquote() << "Invalid" << label << QLatin1String(what) << value
                                        << QLatin1String(fallback_text);
    return fallback;
}

ai_resolution_range read_range(const QJsonObject& range, const QString& label)
{
    ai_resolution_range result;
    result.lower = range_value(range, "min", label, "resolution range minimum value (", ". Falling back to 0.", 0.0f);
    result.upper = range_value(range, "max", label, "resolution range maximum value (",
        ". Falling back to infinity.", std::numeric_limits<float>::infinity());
    // Nominal falls back to the minimum, so lower must be set before this line. An empty range
    // object gives 0, infinity and 0, with three warnings.
    result.nominal = range_value(range, "nominal", label, "resolution range nominal value (",
        ". Falling back to minimum.", result.lower);
    result.indicator_value = range.value("label").toString();
    return result;
}

// Fills everything except model_type, which read_model sets once the type is known.
ai_model_info read_limits(const QJsonObject& model, const QString& vendor, const QString& name,
                          const catalogue_defaults& defaults, const table_map& tables)
{
    ai_model_info info;
    info.display_name = name;
    info.model_vendor_id = vendor;
    info.can_generate = model.value("can_generate").toBool(false);
    info.can_modify = model.value("can_edit").toBool(false);
    info.reference_image_limit = integer(model.value("reference_image_limit"));
    // toInt uses the default for a missing key and also for text, null or a fractional number,
    // unlike own_bound, which turns a present non-number into 0.
    info.input_width_min = model.value("input_width_min").toInt(defaults.input_width_min);
    info.input_height_min = model.value("input_height_min").toInt(defaults.input_height_min);
    info.aspect_ratio_min = own_bound(model, "aspect_ratio_min", defaults.aspect_ratio_min);
    info.aspect_ratio_max = own_bound(model, "aspect_ratio_max", defaults.aspect_ratio_max);
    const QString label = QStringLiteral("%1 model %2").arg(vendor, name);
    info.resolution_range = read_range(model.value("resolution_range").toObject(), label);
    // A table name that is not in the map gives an empty ratio list without a warning.
    info.create_ratios = tables.value(model.value("create_ratios_table").toString());
    info.edit_ratios = tables.value(model.value("edit_ratios_table").toString());
    // The default also replaces a negative limit: with a default of 4096, a model value of -1
    // gives 4096 and a value of 2048 stays 2048.
    info.edge_length_limit = limit_value(model, "edge_length_limit").value_or(defaults.edge_length_limit);
    info.pixel_count_limit = limit_value(model, "pixel_count_limit").value_or(defaults.pixel_count_limit);
    return info;
}

// The model's record, or empty when it is skipped.
std::optional<ai_model_info> read_model(const QJsonObject& model, const catalogue_defaults& defaults,
                                        const table_map& tables, const QDateTime& now_utc)
{
    // The placeholders keep log lines readable; the name also becomes the display name of a model
    // that lacks one.
    const QString vendor = model.value("vendor").toString(QStringLiteral("<unknown vendor>"));
    const QString name = model.value("display_name").toString(QStringLiteral("<missing model name>"));
    // A missing or non-integral version becomes -1 and is rejected as too old. The check comes
    // before the type and limits are read, so those are taken only from a supported process
    // version.
    const int version = model.value("process_version").toInt(-1);
    if (!version_supported(vendor, name, version))
        return std::nullopt;
    // Hidden and expired models are dropped without a log line, unlike those with an unsupported
    // version or unknown type.
    if (model.value("hidden").toBool(false) || expired(model, now_utc))
        return std::nullopt;
    const auto type = model_type_of(model.value("type"));
    if (!type) {
        qCWarning(thirdparty_log, "Ignoring %s model %s with unknown type value '%s' on ", qUtf8Printable(vendor),
            qUtf8Printable(name), qUtf8Printable(model.value("type").toVariant().toString()));
        return std::nullopt;
    }
    ai_model_info info = read_limits(model, vendor, name, defaults, tables);
    info.model_type = *type;
    return info;
}

// As with the models, a missing version reads as -1 and counts as too old.
bool envelope_supported(const QJsonValue& value)
{
    const int version = value.toInt(-1);
    if (version < supported_version) {
        qCCritical(thirdparty_log, "Model info envelope version is too old. Got %d but minimum supported version is %d",
            version, supported_version);
        return false;
    }
    if (version > supported_version) {
        qCCritical(thirdparty_log, "Model info envelope version is too new. Got %d but latest supported version is %d",
            version, supported_version);
        return false;
    }
    return true;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<ExpectedFieldDef>& fields()
{
    static const QList<ExpectedFieldDef> list{
        {"envelope_version", QJsonValue::Double, true, false},
        {"tables", QJsonValue::Array, true, false},
        {"models", QJsonValue::Array, true, false},
        {"defaults", QJsonValue::Object, true, false},
        {"json_patches", QJsonValue::Array, true, false},
    };
    return list;
}

// Accepts three forms: a plain number, the text "infinity", since JSON has no such number, and an
// object with s and an optional factor f. Anything else gives an empty result, and the caller
// chooses the fallback.
std::optional<float> resolution_value(const QJsonValue& value)
{
    if (value.isDouble())
        return float(value.toDouble());
    if (value.isString())
        return value.toString() == QLatin1String("infinity") ? std::optional<float>(std::numeric_limits<float>::infinity())
                                                             : std::nullopt;
    if (!value.isObject())
        return std::nullopt;
    static const QList<ExpectedFieldDef> compact{
        {"s", QJsonValue::Double, true, false},
        {"f", QJsonValue::Double, false, true},
    };
    const QJsonObject object = value.toObject();
    if (!json_utils::check_json_object_fields(object, compact).ok)
        return std::nullopt;
    const float s = float(object.value("s").toDouble());
    const QJsonValue f = object.value("f");
    const float factor = f.isDouble() ? float(f.toDouble()) : 1.0f;
    // Example: s 1024 with f 2 gives 2097152; without f, or with f null, the factor is 1 and the
    // result 1048576.
    return s * s * factor;
}

model_catalogue parse(const QJsonObject& answer, const QDateTime& now_utc)
{
    // An unsupported envelope gives an empty catalogue, which looks the same to the caller as an
    // answer without usable models; only the log tells them apart.
    if (!envelope_supported(answer.value("envelope_version")))
        return {};
    const table_map tables = read_tables(answer.value("tables").toArray());
    const catalogue_defaults defaults = read_defaults(answer.value("defaults").toObject());
    model_catalogue catalogue;
    // A models value that is not an array reads as an empty one, so the loop does not run.
    for (const QJsonValue& element : answer.value("models").toArray()) {
        const QJsonObject model = element.toObject();
        if (auto info = read_model(model, defaults, tables, now_utc))
            catalogue.insert(model.value("id").toString(), *info);
    }
    return catalogue;
}

} // namespace vel::api_proxy::model_catalogue_reply
