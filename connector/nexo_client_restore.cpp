// Taking back a saved session state at start-up.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_session_map.h"

namespace vel::nexo {

namespace {

using connection_table = QMap<QString, stored_session>;

// Version 2 form: the map key is the connection id and is kept, while the provider id is read from
// the entry itself.
connection_table read_connections(const QVariantMap& state)
{
    connection_table accepted;
    const QVariantMap listed = state.value(QStringLiteral("connections")).toMap();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const QVariantMap map = it->toMap();
        stored_session session = stored_session_from_map(map);
        session.provider_id = map.value(QStringLiteral("provider_id")).toString();
        // An incomplete entry is skipped without failing the others. A missing refresh token does
        // not count as incomplete.
        if (!it.key().isEmpty() && !session.provider_id.isEmpty() && !session.access_token.isEmpty())
            accepted.insert(it.key(), session);
    }
    return accepted;
}

// The older form keyed sessions by provider; each becomes a connection of its own.
connection_table read_providers(const QVariantMap& state)
{
    connection_table accepted;
    const QVariantMap listed = state.value(QStringLiteral("providers")).toMap();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        stored_session session = stored_session_from_map(it->toMap());
        session.provider_id = it.key();
        // The saved key is now the provider id, so the table key has to be newly made.
        if (!it.key().isEmpty() && !session.access_token.isEmpty())
            accepted.insert(make_connection_id(), session);
    }
    return accepted;
}

} // namespace

// All checks come before the first change, so a false result leaves the client's current session
// and connections as they were.
bool client::restore_session_state(const QVariantMap& state)
{
    if (state.value(QStringLiteral("__type__")).toString() != QLatin1String("nexo_session"))
        return false;
    // A missing or non-numeric version reads as 0 and is turned down by the test below.
    const int version = state.value(QStringLiteral("version")).toInt();
    const stored_session nexo = stored_session_from_map(state.value(QStringLiteral("nexo")).toMap());
    if ((version != 1 && version != 2) || nexo.access_token.isEmpty())
        return false;
    const connection_table accepted = version == 2 ? read_connections(state) : read_providers(state);

    d->session_notifications_suppressed = true;
    // The stored expiry is a point in time, but the setter takes seconds from now: an expiry one
    // hour ahead gives 3600, and no valid expiry gives -1.
    const int expires_in = nexo.access_expires_at.isValid()
                               ? int(QDateTime::currentDateTimeUtc().secsTo(nexo.access_expires_at))
                               : -1;
    set_nexo_session(nexo.access_token, nexo.refresh_token, expires_in);

    // Collected before the table is replaced, so that providers which lose their connection are
    // signalled too: with a and b before and b and c restored, the signals go out for a, b and c.
    QStringList providers = connected_providers();
    d->connections = accepted;
    for (const stored_session& session : accepted)
        if (!providers.contains(session.provider_id))
            providers.append(session.provider_id);
    // Emitted only after the new table is in place, so a slot that asks for the connections sees
    // the restored ones.
    for (const QString& provider : providers)
        emit provider_session_changed(provider);

    // Cleared before the call below, which reports the restored state as a whole.
    d->session_notifications_suppressed = false;
    notify_session_state();
    return true;
}

} // namespace vel::nexo
