#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vel::nexo {

// One secret in the system keychain (the Secret Service on Linux), found by
// service and key. Each call starts a keychain job and returns at once; its
// continuation runs once, later, on this thread: with the job's result, or as
// a failure when the keychain gave no answer within wait_ms, so a hung or
// missing keychain never holds anything up. Nothing falls back to a plain file.
class keychain_entry
{
public:
    keychain_entry(QString service, QString key);

    // Replaces the secret; false when the keychain could not be written.
    void write(const QByteArray& secret, std::function<void(bool)> done) const;
    // The secret; empty when there is none or the keychain cannot be read.
    void read(std::function<void(std::optional<QByteArray>)> done) const;
    // True when the entry is gone afterwards (also when there was none).
    void remove(std::function<void(bool)> done) const;

    const QString& service() const { return service_name; }
    const QString& key() const { return entry_key; }

    // Bound of one wait for the keychain; tests shorten it.
    static int wait_ms;

private:
    QString service_name;
    QString entry_key;
};

} // namespace vel::nexo
