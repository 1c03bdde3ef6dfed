#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vel::nexo {

// The two tokens of one session as the credential store keeps them.
struct session_tokens {
    QString access_token;
    QString refresh_token;
};

// Where session tokens live between runs. An entry is found by the settings key
// under which the session state is saved and the session's name ("nexo" or a
// connection id). Tokens go nowhere else: not into settings, logs or URLs.
class credential_store {
public:
    virtual ~credential_store() = default;

    // Replaces the entry; false when the store could not be written.
    virtual bool write(const QString& settings_key, const QString& session_name, const session_tokens& tokens) = 0;
    virtual std::optional<session_tokens> read(const QString& settings_key, const QString& session_name) const = 0;
    virtual void remove(const QString& settings_key, const QString& session_name) = 0;
    // Names of the sessions stored under the settings key.
    virtual QStringList session_names(const QString& settings_key) const = 0;
};

} // namespace vel::nexo
