#pragma once

class demo_account;
class demo_connector;
class demo_relay;

// Points the program's settings in this HOME at the local services and signs the profile in to the
// demo account and the demo connector session: the account token and the connector tokens go to the
// credential store, as the program itself keeps them.
bool seed_profile(const demo_relay& relay, demo_account& account, demo_connector& connector);
