#pragma once

#include <QString>

namespace vel {

// Placeholder bridge to GIMP, which no control selects: no exchange is possible, so every call fails.
class gimp_api
{
public:
    enum Resolution { reduced = 0, full = 1 };

    bool load_document(const QString& path);
    QString save_active_layer(Resolution resolution, const QString& path);
};

} // namespace vel
