/*
 * Converts a stored session to a variant map and back, using the same four keys in both
 * directions.
 */
#include "nexo_session_map.h"

namespace vel::nexo {

namespace {

// Leaves empty values out; reading a missing key gives an empty string again, so nothing is lost.
void put_text(QVariantMap& map, const char* key, const QString& value)
{
    if (!value.isEmpty())
        map.insert(QLatin1String(key), value);
}

} // namespace

QVariantMap stored_session_to_map(const stored_session& session)
{
    QVariantMap map;
    put_text(map, "access_token", session.access_token);
    put_text(map, "refresh_token", session.refresh_token);
    // Written as UTC text in whole seconds. An invalid time is left out, and the reader then
    // leaves the expiry invalid too.
    if (session.access_expires_at.isValid())
        map.insert(QStringLiteral("access_expires_at"), session.access_expires_at.toUTC().toString(Qt::ISODate));
    put_text(map, "server_url", session.server_url);
    return map;
}

stored_session stored_session_from_map(const QVariantMap& map)
{
    stored_session session;
    session.access_token = map.value(QStringLiteral("access_token")).toString();
    session.refresh_token = map.value(QStringLiteral("refresh_token")).toString();
    session.server_url = map.value(QStringLiteral("server_url")).toString();
    const QString expiry = map.value(QStringLiteral("access_expires_at")).toString();
    if (!expiry.isEmpty())
        session.access_expires_at = QDateTime::fromString(expiry, Qt::ISODate).toUTC();
    return session;
}

} // namespace vel::nexo
