#pragma once

class demo_account;
class demo_connector;
class demo_relay;

enum class seed_mode {
    // A fresh profile: the addresses, and signed in to the demo account and the connector.
    sign_in,
    // A profile of an earlier run: the addresses only; its sessions are the program's own.
    addresses
};

// Points the program's settings in this HOME at the local services and, for sign_in, signs the
// profile in to the demo account and the demo connector session: the account token and the
// connector tokens go to the credential store, as the program itself keeps them.
bool seed_profile(const demo_relay& relay, demo_account& account, demo_connector& connector, seed_mode mode);
