#pragma once

#include <functional>

class demo_account;
class demo_connector;
class demo_relay;

// Points the program's settings in this HOME at the local services and signs the profile in to the
// demo account and the demo connector session: the account token and the connector tokens go to the
// credential store, as the program itself keeps them. The store works in the background: seeded runs
// once both are stored, with false when the store took no account token.
void seed_profile(const demo_relay& relay, demo_account& account, demo_connector& connector,
                  std::function<void(bool)> seeded);
