#pragma once

#include <QDateTime>
#include <QString>

namespace vel {

// One row of a folder's prompt index: what the file was when it was indexed
// and the prompt's metadata.
struct SnippetIndexEntry
{
    QString relativePath; // the bare file name
    quint32 crc32 = 0;
    qint64 fileSize = -1; // -1: not recorded
    qint64 mtimeMs = 0;   // 0: not recorded
    QString uuid;
    QString name;
    QString category;
    QDateTime datetime;
    QString textPreview;
};

} // namespace vel
