#pragma once

#include <QDateTime>
#include <QString>

namespace vel::nexo {

// One session: the connector's own, or a DAM connection's. An empty access token means none.
struct stored_session {
    QString access_token;
    QString refresh_token;
    QDateTime access_expires_at; // UTC; invalid when the expiry is not known
    QString server_url;
    QString provider_id;
};

} // namespace vel::nexo
