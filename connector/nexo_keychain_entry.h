#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vel::nexo {

// One secret in the system keychain (the Secret Service on Linux), found by
// service and key. The keychain works asynchronously; each call here waits for
// it, at most wait_ms, so a hung or missing keychain never freezes the program.
// Calls run in the order they are made. Nothing falls back to a plain file.
class keychain_entry
{
public:
    keychain_entry(QString service, QString key);

    // Replaces the secret; false when the keychain could not be written.
    bool write(const QByteArray& secret) const;
    // The secret; empty when there is none or the keychain cannot be read.
    std::optional<QByteArray> read() const;
    // True when the entry is gone afterwards (also when there was none).
    bool remove() const;

    const QString& service() const { return service_name; }
    const QString& key() const { return entry_key; }

    // Bound of one wait for the keychain; tests shorten it.
    static int wait_ms;

private:
    QString service_name;
    QString entry_key;
};

} // namespace vel::nexo
