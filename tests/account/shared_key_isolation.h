#pragma once

namespace bl::test {

// Test executables run side by side on one test keyring. The connector state
// lives under the one fixed key "nexo/session_state", which other tests use
// too: this routes that key to an in-memory store for this process, while the
// account token entries (under a key prefix of each test) stay in the keyring.
void isolate_connector_state_entries();

} // namespace bl::test
