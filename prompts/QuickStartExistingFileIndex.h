#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace vel {

// The prompt files installed in the Quick Start folder before an import run.
struct QuickStartExistingFileIndex
{
    QHash<QString, QString> pathByUuid;
    QHash<QString, QString> pathByFileName; // lower-case file name
    QStringList pathsWithoutUuid;
};

} // namespace vel
