#pragma once

#include <QString>

namespace vel::api_proxy {

// Positive values are the relay's own "message_id" codes and are stored
// unchanged, listed or not; negative values are raised by the client. Being
// an unscoped enum over int, it compares with plain ints in both orders.
enum ApiError : int {
    no_error = 0,

    relay_not_authorized = 101,
    relay_not_authorized_2 = 102,
    relay_not_authorized_4 = 104,
    relay_data_missing = 200,
    relay_invalid_data = 201,
    relay_tokens_empty = 500,
    relay_tokens_empty_2 = 501,
    relay_retry_later = 700,
    relay_unavailable = 702,
    relay_not_available = 703,
    relay_no_image = 704,
    relay_prompt_not_understood = 705,
    relay_sensitive_content = 706,
    relay_high_demand = 707,
    relay_generation_failed = 708,

    not_initialized = -100,
    schema_invalid = -99,
    type_not_implemented = -98,
    aspect_ratio_unsupported = -97,
    image_too_small = -96,
    image_edge_too_big = -95,
    image_too_many_pixels = -94,
    too_many_references = -93,
    prompt_empty = -92,
    model_wrong_type = -91,
    image_encode_failed = -90,
    image_decode_failed = -89,
    image_file_error = -88,
    request_timeout = -87,
    network_error = -86,
};

// Settings key of the support contact that some relay texts name.
inline constexpr const char* support_address_key = "support_email";
// The contact address: the setting, else the maker's support address.
QString support_address();

// The user-facing text of a code: the listed text, else fallback, else an
// "undescribed" marker; client codes of -89 and below are wrapped as internal
// errors when wrap_internal is set.
QString describe_api_error(ApiError code, const QString& fallback, bool wrap_internal);

} // namespace vel::api_proxy
