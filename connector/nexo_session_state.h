#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;
class QSettings;

namespace vel::nexo {

// Stores a session-state map under the settings key: the rest of the state is
// written as compact JSON at once; the tokens go to the process's credential
// store, one entry per session, in the background, replacing the key's
// earlier entries. saved (when given, and unless context is given and gone)
// runs once they are stored, false when the store could not take them. A
// token the store cannot take is kept nowhere, and the user is told.
void save_session_state(QSettings& settings, const QString& key, const QVariantMap& state,
                        QObject* context = nullptr, std::function<void(bool)> saved = {});

// The state stored under the key, with the tokens filled in from the credential
// store, handed to loaded on a later turn of the event loop (never when context
// is gone by then); empty when the value is absent or no JSON object. Tokens an
// older release left inside the JSON come back as they are.
void load_session_state(const QSettings& settings, const QString& key, QObject* context,
                        std::function<void(QVariantMap)> loaded);

// Tells the user (once a run) that a sign-in could not be stored.
void report_unstored_sign_in();

} // namespace vel::nexo
