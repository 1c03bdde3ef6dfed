#pragma once

#include <QObject>

namespace vel {
namespace api_proxy {
// A namespace of its own: the meta-object of vel::api_proxy lives elsewhere.
namespace model_kind {
Q_NAMESPACE

enum class ai_model_type { image = 0, text = 1, upscale_image = 2 };
Q_ENUM_NS(ai_model_type)

} // namespace model_kind

using model_kind::ai_model_type;

} // namespace api_proxy
} // namespace vel
