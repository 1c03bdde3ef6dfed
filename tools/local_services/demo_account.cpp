#include "demo_account.h"

demo_account::demo_account()
{
    service_.server().keep_running();
    token_ = service_.add_account({account_id(), email(), QStringLiteral("Demo"), QStringLiteral("User"), password()});
}
