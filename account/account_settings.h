#pragma once

#include <QLatin1StringView>

// The account's settings that more than one place reads or writes. They live in the account's
// settings store under the session's key prefix (signin_dialog::account_key). The key strings are
// what users' settings files hold: never rename one.
namespace account_settings {

// The address of the account signed in last, shown on the sign-in dialog.
inline constexpr QLatin1StringView email{"myvel_email"};
// Why the sign-in page asks again: a myvel::login_hint.
inline constexpr QLatin1StringView login_hint{"login_hint"};

} // namespace account_settings
