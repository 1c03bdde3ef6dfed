/*
 * Turns a JSON object's "user" and "account" texts into a user_profile.
 */
#include "nexo_user_profile.h"

#include "nexo_json_read.h"

namespace vel::nexo {

user_profile parse_user_profile(const QJsonObject& o)
{
    return user_profile{json_read::text(o, "user"), json_read::text(o, "account")};
}

} // namespace vel::nexo
