#pragma once

#include "SnippetPictureVariant.h"

#include <QMap>
#include <QString>

namespace vel {

// One variant tab of the prompt box. A picture without an entry in
// `pictureVariants` counts as active with the full rectangle.
struct PromptVariant
{
    QString label;
    QString text;
    bool enabled = true;
    QString aiModelId;
    QString aiModelName;
    qint32 aspectRatioW = 0;
    qint32 aspectRatioH = 0;
    QMap<QString, SnippetPictureVariant> pictureVariants;
};

} // namespace vel
