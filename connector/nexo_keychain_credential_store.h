#pragma once

#include "nexo_credential_store.h"

namespace vel::nexo {

// Session tokens in the system keychain: one entry per (settings key, session
// name) holding both tokens, and per settings key one token-free index of its
// session names, since keychain entries cannot be listed. The operations of
// every keychain store of the process run one after the other, each to its
// end, so no index update comes between the steps of another.
class keychain_credential_store : public credential_store
{
public:
    static const QString default_service;

    explicit keychain_credential_store(QString service = default_service);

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

private:
    QString service;
};

} // namespace vel::nexo
