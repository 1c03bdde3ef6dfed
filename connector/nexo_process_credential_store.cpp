/*
 * Holds the process's credential store in one static pointer and creates the keychain store when
 * it is asked for while empty.
 */
#include "nexo_process_credential_store.h"

#include "nexo_keychain_credential_store.h"

#include <utility>

namespace vel::nexo {

namespace {

std::unique_ptr<credential_store>& current_store()
{
    static std::unique_ptr<credential_store> store;
    return store;
}

} // namespace

credential_store& process_credential_store()
{
    auto& store = current_store();
    if (!store)
        store = std::make_unique<keychain_credential_store>();
    return *store;
}

void set_process_credential_store(std::unique_ptr<credential_store> store)
{
    // Destroys the former store, so references obtained earlier become invalid.
    current_store() = std::move(store);
}

} // namespace vel::nexo
