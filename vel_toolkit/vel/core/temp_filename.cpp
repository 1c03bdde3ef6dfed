/*
 * Builds candidate paths from random letters and draws again until no existing file has the name.
 */
#include "temp_filename.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace vel {

QString get_temp_filename(QString extension, QString prefix)
{
    if (!extension.startsWith(QLatin1Char('.')))
        extension.prepend(QLatin1Char('.'));
    const QString base = QDir::tempPath() + QLatin1Char('/') + prefix + QLatin1Char('-');
    for (;;) {
        QString candidate = base;
        for (int i = 0; i < 6; ++i) {
            // The remainder runs from 0 to 51: 0 to 25 give 'A' to 'Z', the rest 'a' to 'z', so 27
            // becomes 'b'.
            const int r = int((QRandomGenerator::global()->generate() & 0xFFFFu) % 52u);
            candidate += QLatin1Char(char(r < 26 ? 'A' + r : 'a' + (r - 26)));
        }
        candidate += extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace vel
