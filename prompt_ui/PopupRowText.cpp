/*
 * Shortens a prompt's text to at most two lines for a popup row, measured with the given font. One
 * helper packs whole words into a line and reports whether any were left over, another marks a cut
 * with an ellipsis. A single line of text is wrapped onto the second row, while a text of several
 * lines keeps its first two apart.
 */
#include "PopupRowText.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>

namespace vel {

namespace {

const QChar ellipsis(0x2026);

struct FittedLine
{
    QString text;
    bool overflow = false;
};

// Words from `next` on, while they fit; `next` ends at the first word left over.
FittedLine fitWords(const QStringList& words, qsizetype& next, int width, const QFontMetrics& metrics)
{
    FittedLine line;
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    int used = 0;
    for (; next < words.size(); ++next) {
        const int advance = metrics.horizontalAdvance(words[next]) + (line.text.isEmpty() ? 0 : space);
        // With width 100, a space of 4 and words of 40, 50 and 30, the sum goes 40, 94, then 128,
        // so the third word is left over.
        if (used + advance > width) {
            line.overflow = true;
            break;
        }
        if (!line.text.isEmpty())
            line.text += QLatin1Char(' ');
        line.text += words[next];
        used += advance;
    }
    return line;
}

// Drops the last word to make room for the ellipsis. A lone word is kept whole, and an empty line
// becomes just the ellipsis.
QString cutBack(QString line)
{
    const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
    if (space > 0)
        line.truncate(space);
    return line + ellipsis;
}

QStringList wordsOf(const QString& line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QString popupRowText(const QString& fullText, const QFontMetrics& metrics, int width)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    const QStringList lines = fullText.split(lineBreak, Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return fullText;

    QString first;
    QString second;
    if (lines.size() == 1) {
        const QStringList words = wordsOf(lines.first());
        qsizetype next = 0;
        first = fitWords(words, next, width, metrics).text;
        const FittedLine rest = fitWords(words, next, width, metrics);
        second = rest.overflow ? cutBack(rest.text) : rest.text;
    } else {
        qsizetype next = 0;
        const FittedLine one = fitWords(wordsOf(lines[0]), next, width, metrics);
        first = one.overflow ? cutBack(one.text) : one.text;
        // The index belongs to one word list, so it starts again for the second line.
        next = 0;
        const FittedLine two = fitWords(wordsOf(lines[1]), next, width, metrics);
        // "a", "b c" and "d" on three lines give "a" above "b…", although "b c" would fit.
        second = two.overflow || lines.size() > 2 ? cutBack(two.text) : two.text;
    }
    if (!first.isEmpty() && !second.isEmpty())
        return first + QLatin1Char('\n') + second;
    if (!first.isEmpty())
        return first;
    if (!second.isEmpty())
        return second;
    return fullText;
}

} // namespace vel
