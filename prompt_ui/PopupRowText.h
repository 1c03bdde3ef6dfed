#pragma once

#include <QString>

class QFontMetrics;

namespace vel {

// The two-line text of a prompt popup row: whole words within `width` pixels per line, a cut
// second line ending in "…". Lines of the full text are kept apart; more than two always cut.
QString popupRowText(const QString& fullText, const QFontMetrics& metrics, int width);

} // namespace vel
