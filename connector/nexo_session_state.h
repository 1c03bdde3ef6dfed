#pragma once

#include <QString>
#include <QVariantMap>

class QSettings;

namespace vel::nexo {

// Stores a session-state map under the settings key: the tokens go to the
// process's credential store, one entry per session; the rest is compact JSON.
// A token the store cannot take is kept nowhere, and the user is told.
void save_session_state(QSettings& settings, const QString& key, const QVariantMap& state);

// The state stored under the key, with the tokens filled in from the credential
// store; empty when the value is absent or no JSON object. Tokens an older
// release left inside the JSON come back as they are.
QVariantMap load_session_state(const QSettings& settings, const QString& key);

// Tells the user (once a run) that a sign-in could not be stored.
void report_unstored_sign_in();

} // namespace vel::nexo
