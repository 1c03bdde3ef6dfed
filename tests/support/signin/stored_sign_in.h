#pragma once

#include "fake_account_service.h"
#include "fake_connector.h"

#include <QString>
#include <QVariantMap>

namespace bl::test {

// A profile that the program finds signed in at its start, as after an earlier run: the account's
// token in the credential store, the connector session in the settings (its tokens in this
// process's memory, not the shared test keyring) and the addresses of both fakes. Clears the
// settings first. The account is Ann Lee, "ann@example.com" (password "pw"); the connector's token
// check answers user "ann" of account "studio".
struct stored_sign_in {
    explicit stored_sign_in(const QString& account_id);

    fake_account_service account;
    fake_connector nexo;
    // The account's token.
    QString token;
};

// The connector client's state, as the settings keep it, once it is signed in with the fake's
// current session.
QVariantMap signed_in_session_state(const fake_connector& nexo);

} // namespace bl::test
