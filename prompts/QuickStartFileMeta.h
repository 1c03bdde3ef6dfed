#pragma once

#include <QString>

namespace vel {

// What the Quick Start import knows of one file.
struct QuickStartFileMeta
{
    bool valid = false; // a prompt file: its index entry matches it, or it loaded
    bool hasUuid = false;
    QString uuid; // trimmed, set only with hasUuid
    quint32 crc32 = 0;
    bool hasCrc = false;
    QString path; // absolute, cleaned
};

// Counters of one import run.
struct QuickStartExtractStats
{
    qint32 filesSeen = 0;
    qint32 filesAlreadyPresent = 0;
    qint32 filesCopied = 0;
};

} // namespace vel
