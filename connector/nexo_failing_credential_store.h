#pragma once

#include "nexo_credential_store.h"

namespace vel::nexo {

// A credential store that cannot be reached: writes fail, reads find nothing.
// Stands in for a missing keychain where the keychain itself cannot be taken away.
class failing_credential_store : public credential_store
{
public:
    void write(const QString& settings_key, const QString& session_name, const session_tokens& tokens,
               QObject* context = nullptr, written done = {}) override;
    void read(const QString& settings_key, const QString& session_name, QObject* context,
              std::function<void(std::optional<session_tokens>)> done) override;
    void remove(const QString& settings_key, const QString& session_name, QObject* context = nullptr,
                std::function<void()> done = {}) override;
    void replace(const QString& settings_key, const QMap<QString, session_tokens>& sessions,
                 QObject* context = nullptr, written done = {}) override;
    void session_names(const QString& settings_key, QObject* context,
                       std::function<void(QStringList)> done) override;
};

} // namespace vel::nexo
