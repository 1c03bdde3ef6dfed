/*
 * Defines the error code strings, with one accessor function per code, all generated by a single
 * macro. Each function builds its string on the first call and returns a reference to that same
 * object from then on, so no string has to be set up at program start. The functions do not depend
 * on each other or on any call order.
 */
#include "nexo_error_code.h"

namespace vel::nexo::error_code {

// QStringLiteral works at compile time, so text must be a string literal, not a variable.
// Initialising the local static is thread-safe in C++.
#define NEXO_ERROR_CODE(fn, text)                                                                  \
    const QString& fn()                                                                            \
    {                                                                                              \
        static const QString value = QStringLiteral(text);                                         \
        return value;                                                                              \
    }

// Names use underscores and texts use hyphens: nexo_rate_limited() returns "nexo-rate-limited".
// The compiler does not check that the two match.
NEXO_ERROR_CODE(nexo_access_token_invalid, "nexo-access-token-invalid")
NEXO_ERROR_CODE(provider_access_token_invalid, "provider-access-token-invalid")
NEXO_ERROR_CODE(nexo_access_token_missing, "nexo-access-token-missing")
NEXO_ERROR_CODE(provider_access_token_missing, "provider-access-token-missing")
NEXO_ERROR_CODE(integration_auth_failed, "integration-auth-failed")
NEXO_ERROR_CODE(nexo_refresh_token_missing, "nexo-refresh-token-missing")
NEXO_ERROR_CODE(provider_refresh_token_missing, "provider-refresh-token-missing")
NEXO_ERROR_CODE(nexo_invalid_response, "nexo-invalid-response")
NEXO_ERROR_CODE(nexo_refresh_failed, "nexo-refresh-failed")
NEXO_ERROR_CODE(nexo_provider_refresh_failed, "nexo-provider-refresh-failed")
NEXO_ERROR_CODE(nexo_unexpected_redirect, "nexo-unexpected-redirect")
NEXO_ERROR_CODE(nexo_rate_limited, "nexo-rate-limited")
NEXO_ERROR_CODE(nexo_validation_error, "nexo-validation-error")
NEXO_ERROR_CODE(nexo_download_failed, "nexo-download-failed")
NEXO_ERROR_CODE(nexo_download_timeout, "nexo-download-timeout")
NEXO_ERROR_CODE(nexo_image_decode_failed, "nexo-image-decode-failed")
NEXO_ERROR_CODE(nexo_image_encode_failed, "nexo-image-encode-failed")
NEXO_ERROR_CODE(nexo_provider_login_failed, "nexo-provider-login-failed")
NEXO_ERROR_CODE(nexo_login_failed, "nexo-login-failed")
NEXO_ERROR_CODE(nexo_login_timeout, "nexo-login-timeout")

#undef NEXO_ERROR_CODE

} // namespace vel::nexo::error_code
