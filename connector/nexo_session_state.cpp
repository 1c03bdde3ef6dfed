#include "nexo_session_state.h"

#include "nexo_process_credential_store.h"

#include "vel/core/settings_save_notice.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>

#include <functional>
#include <memory>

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

// Puts the stored tokens into the map of the session named so.
void fill_tokens(QVariantMap& state, const QString& name, const session_tokens& tokens)
{
    for_each_session(state, [&](const QString& session_name, QVariantMap& session) {
        if (session_name != name)
            return;
        if (!tokens.access_token.isEmpty())
            session.insert(access_key, tokens.access_token);
        if (!tokens.refresh_token.isEmpty())
            session.insert(refresh_key, tokens.refresh_token);
    });
}

} // namespace

void report_unstored_sign_in()
{
    // A session that is not stored is a sign-in lost at the next start.
    settings_save_notice::report_credential_failure(QCoreApplication::translate(
        "vel::nexo", "The keyring could not be reached or did not take the entry."));
}

void save_session_state(QSettings& settings, const QString& key, const QVariantMap& state, QObject* context,
                        std::function<void(bool)> saved)
{
    QVariantMap stripped = state;
    QMap<QString, session_tokens> sessions;
    for_each_session(stripped, [&](const QString& name, QVariantMap& session) {
        const session_tokens tokens{session.take(access_key).toString(), session.take(refresh_key).toString()};
        if (!tokens.access_token.isEmpty() || !tokens.refresh_token.isEmpty())
            sessions.insert(name, tokens);
    });
    settings.setValue(key, QJsonDocument(QJsonObject::fromVariantMap(stripped)).toJson(QJsonDocument::Compact));
    // Told whatever became of the caller: the user learns of a lost sign-in in any case.
    const QPointer<QObject> guard(context);
    const bool had_context = context != nullptr;
    const bool has_tokens = !sessions.isEmpty();
    process_credential_store().replace(key, sessions, nullptr, [guard, had_context, has_tokens, saved](bool ok) {
        if (!ok && has_tokens)
            report_unstored_sign_in();
        if (saved && (!had_context || guard))
            saved(ok);
    });
}

void load_session_state(const QSettings& settings, const QString& key, QObject* context,
                        std::function<void(QVariantMap)> loaded)
{
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(key).toByteArray());
    auto state = std::make_shared<QVariantMap>();
    if (document.isObject())
        *state = document.object().toVariantMap();
    QStringList missing;
    for_each_session(*state, [&](const QString& name, QVariantMap& session) {
        if (!session.contains(access_key))
            missing.append(name);
    });
    if (missing.isEmpty()) {
        run_later(context, [state, loaded] { loaded(*state); });
        return;
    }
    auto pending = std::make_shared<qsizetype>(missing.size());
    for (const QString& name : std::as_const(missing)) {
        process_credential_store().read(key, name, context, [=](const std::optional<session_tokens>& tokens) {
            if (tokens)
                fill_tokens(*state, name, *tokens);
            if (--*pending == 0)
                loaded(*state);
        });
    }
}

} // namespace vel::nexo
