#include "nexo_memory_credential_store.h"

namespace vel::nexo {

bool memory_credential_store::write(const QString& settings_key, const QString& session_name,
                                    const session_tokens& tokens)
{
    entries.insert({settings_key, session_name}, tokens);
    return true;
}

std::optional<session_tokens> memory_credential_store::read(const QString& settings_key,
                                                            const QString& session_name) const
{
    const auto it = entries.constFind({settings_key, session_name});
    if (it == entries.constEnd())
        return std::nullopt;
    return *it;
}

void memory_credential_store::remove(const QString& settings_key, const QString& session_name)
{
    entries.remove({settings_key, session_name});
}

QStringList memory_credential_store::session_names(const QString& settings_key) const
{
    QStringList names;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (it.key().first == settings_key)
            names.append(it.key().second);
    return names;
}

} // namespace vel::nexo
