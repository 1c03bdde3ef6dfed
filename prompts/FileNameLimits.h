#pragma once

#include <QString>

// Cutting names so they stay valid file names: never inside a surrogate pair.
// Their byte limit is the safe-name function's.
namespace vel {

// At most `maxUnits` UTF-16 units, without splitting a surrogate pair.
QString truncateToUtf16Units(const QString& text, qsizetype maxUnits);

// At most `maxBytes` bytes in UTF-8, cut on a code-point boundary.
QString truncateToUtf8Bytes(const QString& text, qsizetype maxBytes);

qsizetype utf8Length(const QString& text);

// Whether the character must not reach a file name (control characters).
bool isControlCharacter(QChar c);

} // namespace vel
