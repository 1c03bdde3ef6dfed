#pragma once

#include "nexo_credential_store.h"

#include <memory>

namespace vel::nexo {

// The credential store of this process: the system keychain unless replaced.
// Every saved secret goes through it: connector sessions, and any other entry
// by (settings key, name), such as the account token.
credential_store& process_credential_store();

// Replaces the process's store (tests set an in-memory or a failing one);
// nullptr goes back to the keychain. GUI thread only.
void set_process_credential_store(std::unique_ptr<credential_store> store);

} // namespace vel::nexo
