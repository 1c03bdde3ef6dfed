#include "safe_path.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace vel {

namespace {

bool is_forbidden(char32_t code)
{
    return code == U'/' || code == U'\\' || code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

int utf8_width(char32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

bool is_special(const QString& name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

// Forbidden characters replaced, a lone surrogate too (it has no UTF-8 form)
// and a leading colon, cut where the next character would pass the byte limit.
QString filtered(const QString& name, int max_utf8_bytes)
{
    QString result;
    result.reserve(name.size());
    int bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        const QChar c = name.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, name.at(i + 1)) : c.unicode();
        // Qt takes a name that starts with ":" for a resource path, which no folder holds.
        const bool bad = is_forbidden(code) || (!pair && c.isSurrogate()) || (i == 0 && code == U':');
        const int width = bad ? 1 : utf8_width(code);
        if (bytes + width > max_utf8_bytes)
            break;
        bytes += width;
        if (bad)
            result.append(QLatin1Char('_'));
        else
            result.append(name.mid(i, pair ? 2 : 1));
        i += pair ? 2 : 1;
    }
    return result;
}

qsizetype utf8_size(const QString& text)
{
    return text.toUtf8().size();
}

// Cut to the limit; a short extension stays whole and the part before it is cut.
QString fitted(const QString& name, int limit)
{
    constexpr int extension_max_bytes = 16;
    const QString whole = filtered(name, std::numeric_limits<int>::max());
    if (utf8_size(whole) <= limit)
        return whole;
    const qsizetype dot = whole.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? whole.mid(dot) : QString();
    const qsizetype extension_bytes = utf8_size(extension);
    if (!extension.isEmpty() && extension_bytes <= extension_max_bytes && extension_bytes < limit) {
        const QString stem = filtered(whole.left(dot), limit - int(extension_bytes));
        if (!stem.isEmpty())
            return stem + extension;
    }
    return filtered(whole, limit);
}

QString joined(const QString& head, const QString& rest)
{
    return rest.isEmpty() ? head : QDir::cleanPath(head + QLatin1Char('/') + rest);
}

// The absolute, cleaned path with the links of its longest existing ancestor
// resolved; the part that does not exist yet is appended as written. A
// dangling link counts as the place it points to, since a write lands there.
QString resolved(const QString& path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    for (int hops = 0; hops < 64;) {
        const QFileInfo info(existing);
        if (info.isSymLink() && !info.exists()) {
            existing = QDir::cleanPath(info.symLinkTarget());
            ++hops;
            continue;
        }
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            return joined(canonical.isEmpty() ? existing : canonical, rest);
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        rest = joined(existing.mid(slash + 1), rest);
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    return joined(existing, rest);
}

} // namespace

QString safe_path_component(const QString& name, const QString& replacement_for_empty, int max_utf8_bytes)
{
    const int limit = qBound(1, max_utf8_bytes, safe_name_max_bytes);
    const QString result = fitted(name, limit);
    if (!is_special(result))
        return result;
    const QString replacement = fitted(replacement_for_empty, limit);
    return is_special(replacement) ? QStringLiteral("_") : replacement;
}

bool is_one_path_component(const QString& name)
{
    constexpr int file_name_max_bytes = 255;
    return !is_special(name) && filtered(name, file_name_max_bytes) == name;
}

bool path_lies_inside(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString base = resolved(folder);
    const QString target = resolved(path);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return target.size() > prefix.size() && target.startsWith(prefix);
}

} // namespace vel
