#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Lenient readers of service JSON: a missing key or another type gives the empty value.
namespace vel::nexo::json_read {

inline QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

inline bool flag(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toBool(false);
}

// A JSON number with an integral value in int range, else 0.
inline int integral(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toInt(0);
}

// Through the variant form: numbers, digit strings and true convert; the rest is 0.
inline qint64 integer(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toVariant().toLongLong();
}

inline QJsonObject object(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toObject();
}

} // namespace vel::nexo::json_read
