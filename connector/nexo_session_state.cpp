/*
 * Splits a session-state map in two: saving moves the tokens of each session into the credential
 * store and writes what is left as JSON, and loading joins them again. Both walk the map with
 * for_each_session, whose names, "nexo" or a connection id, serve as the store's entry names.
 * Loading therefore needs the same key as saving did.
 */
#include "nexo_session_state.h"

#include "nexo_process_credential_store.h"

#include "vel/core/settings_save_notice.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>

#include <functional>

namespace vel::nexo {

namespace {

const QString nexo_name = QStringLiteral("nexo");
const QString connections_key = QStringLiteral("connections");
const QString access_key = QStringLiteral("access_token");
const QString refresh_key = QStringLiteral("refresh_token");

// Calls visit with each session map of the state and its name: "nexo" or the connection id.
void for_each_session(QVariantMap& state, const std::function<void(const QString&, QVariantMap&)>& visit)
{
    if (state.contains(nexo_name)) {
        // value() returns a copy, so the session has to be put back after the visit.
        QVariantMap session = state.value(nexo_name).toMap();
        visit(nexo_name, session);
        state.insert(nexo_name, session);
    }
    if (!state.contains(connections_key))
        return;
    QVariantMap connections = state.value(connections_key).toMap();
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        QVariantMap session = it->toMap();
        visit(it.key(), session);
        *it = session;
    }
    state.insert(connections_key, connections);
}

} // namespace

void report_unstored_sign_in()
{
    // A session that is not stored is a sign-in lost at the next start.
    settings_save_notice::report_credential_failure(QCoreApplication::translate(
        "vel::nexo", "The keyring could not be reached or did not take the entry."));
}

void save_session_state(QSettings& settings, const QString& key, const QVariantMap& state)
{
    credential_store& store = process_credential_store();
    QVariantMap stripped = state;
    QSet<QString> names;
    for_each_session(stripped, [&](const QString& name, QVariantMap& session) {
        names.insert(name);
        // take() removes the tokens from the map before the write is tried, so they stay out of
        // the JSON even when the write fails.
        const session_tokens tokens{session.take(access_key).toString(),
                                    session.take(refresh_key).toString()};
        if ((!tokens.access_token.isEmpty() || !tokens.refresh_token.isEmpty()) && !store.write(key, name, tokens))
            report_unstored_sign_in();
    });
    // Entries whose session has left the state are removed, or the tokens of a dropped connection
    // would stay in the store.
    for (const QString& stored : store.session_names(key))
        if (!names.contains(stored))
            store.remove(key, stored);
    settings.setValue(key,
                      QJsonDocument(QJsonObject::fromVariantMap(stripped)).toJson(QJsonDocument::Compact));
}

QVariantMap load_session_state(const QSettings& settings, const QString& key)
{
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(key).toByteArray());
    if (!document.isObject())
        return {};
    QVariantMap state = document.object().toVariantMap();
    const credential_store& store = process_credential_store();
    for_each_session(state, [&](const QString& name, QVariantMap& session) {
        // An access token in the JSON wins, and the store is then not asked for the refresh token
        // either.
        if (session.contains(access_key))
            return;
        const auto tokens = store.read(key, name);
        if (!tokens)
            return;
        // Empty tokens add no key to the map.
        if (!tokens->access_token.isEmpty())
            session.insert(access_key, tokens->access_token);
        if (!tokens->refresh_token.isEmpty())
            session.insert(refresh_key, tokens->refresh_token);
    });
    return state;
}

} // namespace vel::nexo
