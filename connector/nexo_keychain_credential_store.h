#pragma once

#include "nexo_credential_store.h"
#include "nexo_keychain_entry.h"

namespace vel::nexo {

// Session tokens in the system keychain: one entry per (settings key, session
// name) holding both tokens, and per settings key one token-free index of its
// session names, since keychain entries cannot be listed.
class keychain_credential_store : public credential_store
{
public:
    static const QString default_service;

    explicit keychain_credential_store(QString service = default_service);

    bool write(const QString& settings_key, const QString& session_name,
               const session_tokens& tokens) override;
    std::optional<session_tokens> read(const QString& settings_key,
                                       const QString& session_name) const override;
    void remove(const QString& settings_key, const QString& session_name) override;
    QStringList session_names(const QString& settings_key) const override;

private:
    keychain_entry session_entry(const QString& settings_key, const QString& session_name) const;
    keychain_entry index_entry(const QString& settings_key) const;
    void update_index(const QString& settings_key, const QString& session_name, bool present);

    QString service;
};

} // namespace vel::nexo
