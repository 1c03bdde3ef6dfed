/*
 * Carries the outcome of one request and gives each error class a fixed, untranslated text.
 */
#include "api_result.h"

namespace myvel {

api_result::api_result(const QString& url, QObject* parent) : QObject(parent), url(url) {}

QString api_result::error_string(api_error error)
{
    // There is no default label, so compilers that warn about unhandled enumerators can point out
    // a new one.
    switch (error) {
    case api_no_error: return QStringLiteral("No error");
    case api_network_error: return QStringLiteral("Network error");
    case api_timeout: return QStringLiteral("Timeout");
    case api_disabled: return QStringLiteral("API Disabled");
    case api_invalid_reply: return QStringLiteral("Invalid server reply");
    case api_not_authorized: return QStringLiteral("Not authorized");
    case api_internal_server_error: return QStringLiteral("Internal server error");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("Unknown error");
}

QString api_result::error_string() const
{
    return error_string(error);
}

} // namespace myvel
