#pragma once

namespace vel::api_proxy {

// The relay's text model that the prompt assistant offers until the user has chosen one.
inline constexpr char default_text_model_id[] = "6d1f3c0a9b8e47f2a5c4d3e2b1a09f8e7d6c5b4a";

} // namespace vel::api_proxy
