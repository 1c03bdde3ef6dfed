#pragma once

#include <QJsonObject>
#include <QString>

namespace vel::nexo {

// The signed-in user as the token check reports it.
struct user_profile {
    QString user;
    QString account;
};

user_profile parse_user_profile(const QJsonObject& object);

} // namespace vel::nexo
