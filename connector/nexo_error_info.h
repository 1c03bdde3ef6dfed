#pragma once

#include "nexo_request_error.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

namespace vel::nexo {

// One failure of the connector client. A default record is kind api, not none.
struct error_info {
    request_error kind = request_error::api;
    int http_status = 0;
    QString code;
    QString message;
    QString source;
    QString provider;
    QString details;
};

// An error the client raises itself.
error_info make_error(request_error kind, const QString& code, const QString& message, int http_status,
                      const QString& source);

// The error that the body of an error reply describes (kind api, the given status).
error_info parse_error_body(const QByteArray& body, int http_status);

// The error for a failed reply as a whole: transport failures, 429 and the caller's defaults.
error_info error_from_network_reply(const QByteArray& body, int http_status,
                                    QNetworkReply::NetworkError network_error, const QString& error_string,
                                    request_error default_kind, const QString& default_code);

} // namespace vel::nexo
