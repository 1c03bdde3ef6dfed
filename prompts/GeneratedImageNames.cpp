/*
 * Turns free text into file names and finds free names on disk. buildGeneratedImageBasename()
 * cleans the prompt text and joins the timestamp and variant parts to it; their lengths are
 * subtracted first, so that the prompt takes the cuts. uniqueNumberedFilePath() tries numbered
 * names until one is neither taken nor outside the folder.
 */
#include "GeneratedImageNames.h"

#include "vel/image/image_file_name_filters.h"

#include "FileNameLimits.h"

#include "vel/core/safe_path.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vel {

namespace {

// The length limits count UTF-16 units, the byte limits UTF-8. Both are needed, as one unit can
// take up to three bytes.
constexpr int kMaxVariantNameLength = 40;
constexpr int kMaxNumber = 999999;
constexpr int kMaxVariantNameBytes = 60;
constexpr int kMaxPromptPartLength = 80;
constexpr int kBasenameBudget = 180;
// The extension comes after: the whole name stays within the safe-name limit.
constexpr int kMaxBasenameBytes = safe_name_max_bytes - 8;

const QRegularExpression& suffixPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(" \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}-\\d{3}( \\[[^\\]]+\\])?"));
    return pattern;
}

const QRegularExpression& removedCharacters()
{
    static const QRegularExpression pattern(QStringLiteral("[\\\\/:*?\"<>|\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]"));
    return pattern;
}

QString withoutTrailingSpacesAndDots(QString text)
{
    while (!text.isEmpty() && (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

QString withoutLeadingDots(QString text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char('.'))
        ++n;
    return text.mid(n);
}

QString variantPart(const QString& variantName, int variantIndex, int variantCount)
{
    if (variantCount < 2)
        return QString();
    QString name = sanitizeFilenameComponent(variantName.trimmed(), kMaxVariantNameLength, QString());
    // Forty CJK characters pass the length limit but take 120 bytes; this cut leaves 20 of them.
    name = truncateToUtf8Bytes(name, kMaxVariantNameBytes).trimmed();
    // The number shown counts from 1, so an unnamed variant with index 0 becomes " [1]".
    return QStringLiteral(" [%1]").arg(name.isEmpty() ? QString::number(variantIndex + 1) : name);
}

} // namespace

QString generatedImageTimestampSuffix()
{
    // Has to keep the shape that suffixPattern() looks for, leading space included, or the suffix
    // can no longer be stripped.
    return QDateTime::currentDateTime().toString(QStringLiteral(" yyyy-MM-dd HH-mm-ss-zzz"));
}

QString stripGeneratedImageTimestampAndVariantSuffix(const QString& name)
{
    QString result = name;
    // The pattern isn't tied to the end of the name, so "cat", a timestamp and " [A] 2" becomes
    // "cat 2".
    return result.remove(suffixPattern());
}

QString sanitizeFilenameComponent(const QString& text, int maxLength, const QString& fallback)
{
    // Runs before the removal so that line breaks and tabs become spaces; otherwise "a", a line
    // break and "b" would end up as "ab".
    QString result = text.simplified();
    result.remove(removedCharacters());
    if (maxLength < result.size())
        result = truncateToUtf16Units(result, maxLength).trimmed();
    // Comes after the cut, which can leave a dot at the end. Text made only of dots becomes empty
    // and gives way to `fallback`, which is returned uncut.
    result = withoutTrailingSpacesAndDots(withoutLeadingDots(result));
    return result.isEmpty() ? fallback : result;
}

QString buildGeneratedImageBasename(const QString& promptText, const QString& timestampSuffix,
                                    const QString& variantName, int variantIndex, int variantCount)
{
    const QString variant = variantPart(variantName, variantIndex, variantCount);
    // With the 24-character timestamp and the longest variant part, 40 + 3 characters, 180 - 43 -
    // 24 leaves 113, so the limit of 80 decides. The budget counts only when the suffix is much
    // longer.
    int budget = kBasenameBudget - int(variant.size()) - int(timestampSuffix.size());
    if (budget < 2)
        budget = 1;
    const QString fallback = QStringLiteral("Image");
    QString prompt = sanitizeFilenameComponent(promptText, qMin(budget, kMaxPromptPartLength), fallback);

    // Wide characters take up to four bytes each: cut the prompt part further
    // until the whole name fits.
    const qsizetype byteBudget = kMaxBasenameBytes - utf8Length(timestampSuffix) - utf8Length(variant);
    if (utf8Length(prompt) > byteBudget) {
        prompt = withoutTrailingSpacesAndDots(truncateToUtf8Bytes(prompt, qMax<qsizetype>(byteBudget, 1)).trimmed());
        // Happens when not even the first character fits into the bytes left.
        if (prompt.isEmpty())
            prompt = fallback;
    }
    return safe_path_component(prompt + timestampSuffix + variant, fallback, kMaxBasenameBytes);
}

QString uniqueNumberedFileName(const QString& fileName, const std::function<bool(const QString&)>& isTaken)
{
    Q_ASSERT(isTaken);
    const QFileInfo info(QFileInfo(fileName).fileName());
    // Splits at the last dot, so the number goes in front of the final extension: "a.tar.gz" is
    // followed by "a.tar 2.gz".
    const QString base = info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = base + extension;
    for (int n = 2; isTaken(candidate); ++n) {
        // A taker that never says no must not hold the caller for good.
        if (n > kMaxNumber)
            return QString();
        candidate = QStringLiteral("%1 %2").arg(base).arg(n) + extension;
    }
    return candidate;
}

// Creates no file: a caller that needs two names must write the first file before asking again, or
// both come out the same.
QString uniqueNumberedFilePath(const QString& folder, const QString& fileName)
{
    // No folder, no path: nothing could ever lie inside it, so every name would count as taken.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    // A dangling link counts as taken: writing through it would land elsewhere.
    const auto isTaken = [&dir, &folder](const QString& candidate) {
        const QString path = dir.filePath(candidate);
        return QFileInfo(path).isSymLink() || QFileInfo::exists(path) || !path_lies_inside(folder, path);
    };
    const QString name =
        uniqueNumberedFileName(safe_path_component(QFileInfo(fileName).fileName(), QStringLiteral("Image")), isTaken);
    return name.isEmpty() ? QString() : dir.filePath(name);
}

bool isImageAsset(const QString& pathOrName, const QString& mimeType)
{
    // Built once, on the first call. The converted wildcards are anchored, so a pattern has to
    // match the whole file name.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const QString& pattern : imageFileNameFilters())
            list << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                       QRegularExpression::CaseInsensitiveOption);
        return list;
    }();
    const QString name = QFileInfo(pathOrName).fileName();
    if (!name.isEmpty()) {
        for (const QRegularExpression& pattern : patterns)
            if (pattern.match(name).hasMatch())
                return true;
    }
    return mimeType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

} // namespace vel
