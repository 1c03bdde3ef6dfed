/*
 * Declares a credential store backed by a plain map, whose entries end with the object. Results
 * arrive through callbacks, as the credential_store interface asks.
 */
#pragma once

#include "nexo_credential_store.h"

#include <QMap>
#include <QPair>

namespace vel::nexo {

// A credential store that keeps its entries in this process only.
class memory_credential_store : public credential_store {
public:
    // The callback may be left out when the caller does not need the outcome.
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
    QStringList names_of(const QString& settings_key) const;

    // Keyed by settings key, then session name, so the same session name under two settings keys
    // makes two separate entries.
    QMap<QPair<QString, QString>, session_tokens> entries;
};

} // namespace vel::nexo
