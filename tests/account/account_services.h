#pragma once

#include "fake_account_service.h"
#include "fake_connector.h"

#include <QString>

class QSettings;

#include <functional>
#include <memory>

namespace myvel {
class account_token_store;
class myvel_api;
class myvel_session;
} // namespace myvel

namespace bl::test {

// The fake account service and connector of one test, with the connector's
// check and the demo account set up; the connector session is issued.
struct account_services {
    account_services();

    // A session of its own (not the process-wide one), its client pointed at the
    // fakes, once it has read the stored token and connector state.
    std::unique_ptr<myvel::myvel_session> make_session(myvel::myvel_api& api, const QString& key_prefix);
    // Signs the session's connector client in with the fake's current session.
    void sign_in_connector(myvel::myvel_session& session);

    fake_account_service account;
    fake_connector nexo;
    QString account_token;
    static const QString email;
};

// The credential store's answers, waited for: whether it took the token, the token it holds.
bool store_token(const myvel::account_token_store& store, const QString& token);
QString stored_token(const myvel::account_token_store& store, QSettings& account_settings);
// Waits until the session has read what the credential store holds; false when it never did.
bool wait_until_loaded(const myvel::myvel_session& session);

// A key prefix no other test uses, so that credential store entries never meet.
QString fresh_key_prefix();

// Removes every key of both settings stores of the program.
void clear_settings();

} // namespace bl::test

namespace bl::test {

// The process-wide account client and session (the dialog and the window base
// reach them through their singletons), made once on the fakes of `services`.
// Each call resets tokens, settings, connector sessions and the fakes' records.
myvel::myvel_session& process_session(account_services& services);

// Runs the application's event loop until the program quits or timeout_ms
// pass; true when it quit. `action` runs at the start of the loop.
bool quits_within(const std::function<void()>& action, int timeout_ms = 10000);

} // namespace bl::test
