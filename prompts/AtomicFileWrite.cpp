/*
 * Puts bytes on disk through QSaveFile and tells the caller which step failed.
 */
#include "AtomicFileWrite.h"

#include <QSaveFile>

namespace vel {

AtomicWriteResult writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return AtomicWriteResult::OpenFailed;
    // A short write counts as failed, so no partial content replaces the target.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return AtomicWriteResult::WriteFailed;
    }
    return file.commit() ? AtomicWriteResult::Ok : AtomicWriteResult::CommitFailed;
}

} // namespace vel
