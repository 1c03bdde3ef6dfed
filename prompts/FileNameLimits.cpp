/*
 * Shortens text to a limit counted in UTF-16 units or UTF-8 bytes, with the length and character
 * tests that go with it.
 */
#include "FileNameLimits.h"

namespace vel {

QString truncateToUtf16Units(const QString& text, qsizetype maxUnits)
{
    if (maxUnits < 0)
        maxUnits = 0;
    if (text.size() <= maxUnits)
        return text;
    qsizetype end = maxUnits;
    // With a limit of 3, "ab" plus an emoji would end in half a pair, so the cut moves back to 2.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString truncateToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const int width = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        // "aé" with a limit of 2 keeps only "a", since 1 + 2 is over.
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

qsizetype utf8Length(const QString& text)
{
    return text.toUtf8().size();
}

bool isControlCharacter(QChar c)
{
    return c.category() == QChar::Other_Control;
}

} // namespace vel
