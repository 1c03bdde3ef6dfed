#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace vel::nexo {

// The two tokens of one session as the credential store keeps them.
struct session_tokens {
    QString access_token;
    QString refresh_token;
};

// Where session tokens live between runs. An entry is found by the settings key
// under which the session state is saved and the session's name ("nexo" or a
// connection id). Tokens go nowhere else: not into settings, logs or URLs.
//
// The store works in the background: every call returns at once, and its
// continuation (when given) runs on a later turn of this thread's event loop,
// after the continuations of the calls made before it, and not at all when
// the context object (when given) is gone by then. Calls take effect in the
// order they are made. GUI thread only.
class credential_store {
public:
    using written = std::function<void(bool ok)>;

    virtual ~credential_store() = default;

    // Replaces the entry; false when the store could not be written.
    virtual void write(const QString& settings_key, const QString& session_name, const session_tokens& tokens,
                       QObject* context = nullptr, written done = {}) = 0;
    virtual void read(const QString& settings_key, const QString& session_name, QObject* context,
                      std::function<void(std::optional<session_tokens>)> done) = 0;
    virtual void remove(const QString& settings_key, const QString& session_name, QObject* context = nullptr,
                        std::function<void()> done = {}) = 0;
    // The entries of the settings key become exactly these sessions, in one
    // step no other call comes between; false when a write failed.
    virtual void replace(const QString& settings_key, const QMap<QString, session_tokens>& sessions,
                         QObject* context = nullptr, written done = {}) = 0;
    // Names of the sessions stored under the settings key.
    virtual void session_names(const QString& settings_key, QObject* context,
                               std::function<void(QStringList)> done) = 0;
};

// Runs fn on a later turn of this thread's event loop, unless context is
// given and gone by then. The stores' continuations go through it.
void run_later(QObject* context, std::function<void()> fn);

} // namespace vel::nexo
