#pragma once

#include <QByteArray>
#include <QString>

namespace vel {

enum class AtomicWriteResult { Ok, OpenFailed, WriteFailed, CommitFailed };

// Writes the bytes to a temporary file beside `path` and renames it over the
// target, so a failure at any point leaves the previous file intact.
AtomicWriteResult writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vel
