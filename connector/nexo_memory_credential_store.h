#pragma once

#include "nexo_credential_store.h"

#include <QMap>
#include <QPair>

namespace vel::nexo {

// A credential store that keeps its entries in this process only.
class memory_credential_store : public credential_store {
public:
    bool write(const QString& settings_key, const QString& session_name, const session_tokens& tokens) override;
    std::optional<session_tokens> read(const QString& settings_key, const QString& session_name) const override;
    void remove(const QString& settings_key, const QString& session_name) override;
    QStringList session_names(const QString& settings_key) const override;

private:
    QMap<QPair<QString, QString>, session_tokens> entries;
};

} // namespace vel::nexo
