#pragma once

#include <QString>

namespace vel {

// One stored prompt variant. The aspect ratio counts only when both terms are > 0.
struct SnippetVariant
{
    QString label;
    QString text;
    bool enabled = true;
    QString aiModelId;
    QString aiModelName;
    qint32 aspectRatioW = 0;
    qint32 aspectRatioH = 0;
};

} // namespace vel
