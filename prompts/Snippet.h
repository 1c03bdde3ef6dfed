#pragma once

#include "SnippetVariant.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace vel {

// One stored prompt. Its reference pictures travel beside it (SnippetPictureMap).
struct Snippet
{
    static inline const QString UUID_NONE = QStringLiteral("0");

    QString name;
    QString text;
    QString filePath; // absolute, cleaned
    QString seed;     // SHA-1 of filePath, identity inside the running program
    QString uuid = UUID_NONE;
    QDateTime datetime;
    QString category;
    quint32 options = 0; // SnippetCollectionOption bits
    QList<SnippetVariant> variants;
    QString titleDescription;
    QString titlePicture;
};

} // namespace vel
