/*
 * Declares one accessor per error code, so that callers compare against a function's result and a
 * mistyped name fails to compile instead of silently never matching. The references point to
 * strings that live until program exit, so they may be kept.
 */
#pragma once

#include <QString>

// Machine-readable error codes. Callers compare whole strings, case-sensitively.
namespace vel::nexo::error_code {

const QString& nexo_access_token_invalid();
const QString& provider_access_token_invalid();
const QString& nexo_access_token_missing();
const QString& provider_access_token_missing();
const QString& integration_auth_failed();
const QString& nexo_refresh_token_missing();
const QString& provider_refresh_token_missing();
const QString& nexo_invalid_response();
const QString& nexo_refresh_failed();
const QString& nexo_provider_refresh_failed();
const QString& nexo_unexpected_redirect();
// Given to HTTP 429 replies whose body carries no code of its own.
const QString& nexo_rate_limited();
const QString& nexo_validation_error();
const QString& nexo_download_failed();
const QString& nexo_download_timeout();
const QString& nexo_image_decode_failed();
const QString& nexo_image_encode_failed();
const QString& nexo_provider_login_failed();
const QString& nexo_login_failed();
const QString& nexo_login_timeout();

} // namespace vel::nexo::error_code
