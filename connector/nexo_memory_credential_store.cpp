/*
 * Stores session tokens in a map under the pair of settings key and session name. Each method
 * works on the map during the call and passes its outcome to the callback through run_later, so a
 * result shows the entries as they were at the call.
 */
#include "nexo_memory_credential_store.h"

namespace vel::nexo {

void memory_credential_store::write(const QString& settings_key, const QString& session_name,
                                    const session_tokens& tokens, QObject* context, written done)
{
    // An entry that already exists under this pair is overwritten.
    entries.insert({settings_key, session_name}, tokens);
    if (done)
        run_later(context, [done] { done(true); });
}

void memory_credential_store::read(const QString& settings_key, const QString& session_name, QObject* context,
                                   std::function<void(std::optional<session_tokens>)> done)
{
    const auto it = entries.constFind({settings_key, session_name});
    // A copy, so changing or removing the entry before done runs does not affect what it receives.
    const std::optional<session_tokens> found =
        it == entries.constEnd() ? std::nullopt : std::optional<session_tokens>(*it);
    run_later(context, [done, found] { done(found); });
}

void memory_credential_store::remove(const QString& settings_key, const QString& session_name, QObject* context,
                                     std::function<void()> done)
{
    entries.remove({settings_key, session_name});
    run_later(context, std::move(done));
}

void memory_credential_store::replace(const QString& settings_key, const QMap<QString, session_tokens>& sessions,
                                      QObject* context, written done)
{
    // Clears the old names first, so replacing sessions a and b with b and c leaves no a. names_of
    // returns its own list, which allows removing during the loop; other settings keys keep their
    // entries.
    for (const QString& name : names_of(settings_key))
        entries.remove({settings_key, name});
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it)
        entries.insert({settings_key, it.key()}, *it);
    if (done)
        run_later(context, [done] { done(true); });
}

void memory_credential_store::session_names(const QString& settings_key, QObject* context,
                                            std::function<void(QStringList)> done)
{
    run_later(context, [done, names = names_of(settings_key)] { done(names); });
}

// Scans the whole map; its key order makes the names come out sorted.
QStringList memory_credential_store::names_of(const QString& settings_key) const
{
    QStringList names;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (it.key().first == settings_key)
            names.append(it.key().second);
    return names;
}

} // namespace vel::nexo
