#pragma once

namespace myvel {

// Why the sign-in page asks again.
enum login_hint : int {
    login_hint_none = 0,
    login_hint_logged_out_for_security = 1,
};

} // namespace myvel
