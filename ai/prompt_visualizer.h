#pragma once

#include <QString>

namespace vel::api_proxy::prompt_visualizer {

enum thumbnail_size { large = 0, medium = 1, small = 2 };

// The size as the relay's thumbnail path names it; empty for an unknown value.
inline QString thumbnail_size_text(thumbnail_size size)
{
    switch (size) {
    case large: return QStringLiteral("540");
    case medium: return QStringLiteral("270");
    case small: return QStringLiteral("135");
    }
    return QString();
}

} // namespace vel::api_proxy::prompt_visualizer
