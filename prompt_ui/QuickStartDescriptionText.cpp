/*
 * Fits a description into a tool tip or a two-line label by measuring words with the given font
 * metrics. Both paths split on whitespace and fill lines greedily. The tool tip keeps paragraph
 * breaks and grows as needed, while the label flattens them and elides whatever does not fit.
 */
#include "QuickStartDescriptionText.h"

#include <QRegularExpression>
#include <QStringList>

namespace quick_start_description {

namespace {

constexpr int kToolTipWidth = 360;

QStringList wordsOf(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

QStringList wrapParagraph(const QString& paragraph, const QFontMetrics& metrics)
{
    QStringList lines;
    QString line;
    for (const QString& word : wordsOf(paragraph)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(candidate) <= kToolTipWidth) {
            line = candidate;
        } else if (!line.isEmpty()) {
            lines << line;
            line = word;
        } else {
            // Reached only at the start of a line: a single word too wide for the limit is cut and
            // gets a line of its own.
            lines << metrics.elidedText(word, Qt::ElideRight, kToolTipWidth);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

QString toolTipText(const QString& description, const QFontMetrics& metrics)
{
    if (description.isEmpty())
        return {};
    QStringList out;
    for (const QString& paragraph : description.split(QLatin1Char('\n'))) {
        const QStringList lines = wrapParagraph(paragraph, metrics);
        // A blank paragraph adds an empty entry, so a blank line in the description survives in
        // the tool tip.
        out << (lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')));
    }
    return out.join(QLatin1Char('\n'));
}

QString twoLineText(const QString& description, const QFontMetrics& metrics, int width)
{
    QString flat = description;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QStringList words = wordsOf(flat);
    if (words.isEmpty())
        return {};
    width = qMax(1, width);

    QStringList lines;
    QString line;
    qsizetype next = 0;
    bool shortened = false;
    while (next < words.size() && lines.size() < 2 && !shortened) {
        const QString& word = words.at(next);
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            ++next;
        } else if (!line.isEmpty()) {
            lines << line;
            // The word is not consumed, so the next pass tries it again at the start of a new
            // line.
            line.clear();
        } else {
            lines << metrics.elidedText(word, Qt::ElideRight, width);
            ++next;
            // Ends the loop after a cut word; the words after it are joined in the final elision.
            shortened = true;
        }
    }
    if (!line.isEmpty() && lines.size() < 2)
        lines << line;
    if (next < words.size() && !lines.isEmpty()) {
        const QString rest = QStringList(words.mid(next)).join(QLatin1Char(' '));
        // If "one two" and "three" fill the lines and "four five" is left, the last line becomes
        // "three four five" elided to the width. That shows as much as fits and marks that more
        // follows.
        lines.last() = metrics.elidedText(lines.last() + QLatin1Char(' ') + rest, Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace quick_start_description
