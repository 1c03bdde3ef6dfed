#pragma once

#include <QString>

class QSettings;

namespace myvel {

// The account token's one entry in the process's credential store. It never
// goes to a settings file; a value that an older version left in the account
// settings is moved into the store on load.
class account_token_store {
public:
    explicit account_token_store(const QString& key_prefix);

    // The stored token, or empty. A legacy settings value leaves the settings
    // in any case and is used for this run even when the store cannot keep it.
    QString load(QSettings& account_settings) const;
    bool save(const QString& token) const;
    void remove() const;

private:
    QString entry_key() const;

    QString prefix;
};

} // namespace myvel
