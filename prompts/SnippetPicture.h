#pragma once

#include "SnippetPictureVariant.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vel {

// One reference picture of a stored prompt; entry i of `variants` belongs to
// variant i of the prompt.
struct SnippetPicture
{
    QString base64image;
    qint32 slotNumber = -1;
    bool active = true;
    QString originalFileName;
    QList<SnippetPictureVariant> variants;
};

// Reference name ("ref1", ...) -> picture, walked in plain string order.
using SnippetPictureMap = QMap<QString, SnippetPicture>;

} // namespace vel
