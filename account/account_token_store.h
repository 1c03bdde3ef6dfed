#pragma once

#include <QString>

#include <functional>

class QObject;
class QSettings;

namespace myvel {

// The account token's one entry in the process's credential store. It never
// goes to a settings file; a value that an older version left in the account
// settings is moved into the store on load. The store works in the
// background: continuations run later, and not once their context is gone.
class account_token_store {
public:
    explicit account_token_store(const QString& key_prefix);

    // The stored token, or empty. A legacy settings value leaves the settings
    // in any case and is used for this run even when the store cannot keep it.
    void load(QSettings& account_settings, QObject* context, std::function<void(QString)> loaded) const;
    // saved (when given) learns whether the store took the token.
    void save(const QString& token, QObject* context = nullptr, std::function<void(bool)> saved = {}) const;
    void remove() const;

private:
    QString entry_key() const;

    QString prefix;
};

} // namespace myvel
