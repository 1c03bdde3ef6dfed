#pragma once

#include "nexo_credential_store.h"

namespace vel::nexo {

// A credential store that cannot be reached: writes fail, reads find nothing.
// Stands in for a missing keychain where the keychain itself cannot be taken away.
class failing_credential_store : public credential_store
{
public:
    bool write(const QString& settings_key, const QString& session_name,
               const session_tokens& tokens) override;
    std::optional<session_tokens> read(const QString& settings_key,
                                       const QString& session_name) const override;
    void remove(const QString& settings_key, const QString& session_name) override;
    QStringList session_names(const QString& settings_key) const override;
};

} // namespace vel::nexo
