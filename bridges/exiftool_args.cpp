#include "exiftool_args.h"

#include "exiftool_log.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vel::exiftool_args {

namespace {
// Control characters shown as escapes, so the refused text can't forge log lines.
QString printable(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

void refuse(const char* what, const QString& text)
{
    qCWarning(lc_exiftool, "Refusing exiftool task: unsafe %s '%s'.", what, qUtf8Printable(printable(text)));
}

bool accepted_name(const QString& name)
{
    if (valid_tag_name(name))
        return true;
    refuse("tag name", name);
    return false;
}

QString line(const QString& text)
{
    return text + QLatin1Char('\n');
}
} // namespace

bool valid_tag_name(const QString& name)
{
    // Anchored to the whole text: "$" alone would also match before a final line feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_:-]+#?")));
    return pattern.match(name).hasMatch();
}

bool safe_text(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::optional<QString> argument_path(const QString& path)
{
    // An empty path would become the working folder, and the tool would then
    // work on every file in it; so would a folder's own path.
    if (path.isEmpty() || !safe_text(path) || QFileInfo(path).isDir()) {
        refuse("path", path);
        return std::nullopt;
    }
    return QFileInfo(path).absoluteFilePath();
}

std::optional<QByteArray> read_all(const QString& path, bool group_prefixes)
{
    const auto file = argument_path(path);
    if (!file)
        return std::nullopt;
    QString text;
    if (group_prefixes)
        text += line(QStringLiteral("-G1"));
    text += line(*file);
    return text.toUtf8();
}

std::optional<QByteArray> read_specific(const QString& path, const QStringList& names)
{
    const auto file = argument_path(path);
    if (!file)
        return std::nullopt;
    QString text;
    for (const QString& name : names) {
        if (!accepted_name(name))
            return std::nullopt;
        // A bare request line could spell one of the tool's options ("-o",
        // "-execute"); the group "All" matches every group and no option.
        text += line(name.contains(QLatin1Char(':')) ? QLatin1Char('-') + name : QStringLiteral("-All:") + name);
    }
    text += line(*file);
    return text.toUtf8();
}

std::optional<QByteArray> read_named(const QString& path, const QStringList& names)
{
    const auto lines = read_specific(path, names);
    if (!lines)
        return std::nullopt;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg"))
        return lines;
    return line(QStringLiteral("-fast2")).toUtf8() + *lines;
}

std::optional<QByteArray> read_named_of_files(const QStringList& paths, const QStringList& names)
{
    if (paths.isEmpty())
        return std::nullopt;
    auto text = read_named(paths.first(), names);
    if (!text)
        return std::nullopt;
    for (qsizetype i = 1; i < paths.size(); ++i) {
        const auto file = argument_path(paths[i]);
        if (!file)
            return std::nullopt;
        *text += line(*file).toUtf8();
    }
    return text;
}

QList<QByteArray> split_file_outputs(const QByteArray& output, const QStringList& sent_paths)
{
    static const QByteArray head = QByteArrayLiteral("======== ");
    QList<QByteArray> parts(sent_paths.size());
    qsizetype next = 0; // the tool reads the files in the order sent
    qsizetype current = -1;
    qsizetype from = 0;
    while (from < output.size()) {
        qsizetype end = output.indexOf('\n', from);
        if (end < 0)
            end = output.size();
        const QByteArray text = output.mid(from, end - from);
        from = end + 1;
        if (text.startsWith(head)) {
            const QString path = QString::fromUtf8(text.mid(head.size()));
            qsizetype k = next;
            while (k < sent_paths.size() && sent_paths[k] != path)
                ++k;
            if (k < sent_paths.size()) {
                current = k;
                next = k + 1;
                continue;
            }
        }
        if (current >= 0)
            parts[current] += text + '\n';
    }
    return parts;
}

std::optional<QByteArray> write(const QString& path, const exif_tag_map& tags, const QString& output)
{
    const auto file = argument_path(path);
    const auto target = argument_path(output);
    if (!file || !target)
        return std::nullopt;
    // "-o" makes the tool write a new file and leave the original as it is.
    QString text = line(QString()) + line(*file) + line(QStringLiteral("-o")) + line(*target) +
                   line(QStringLiteral("-m"));
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        if (!accepted_name(it.key()))
            return std::nullopt;
        if (!safe_text(it.value())) {
            refuse("value of", it.key());
            return std::nullopt;
        }
        // "-Name=Value" can never be an option, whatever the value holds.
        text += line(QLatin1Char('-') + it.key() + QLatin1Char('=') + it.value());
    }
    return text.toUtf8();
}

exif_tag_map parse_output(const QByteArray& output, bool keep_bare_lines)
{
    exif_tag_map tags;
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& text : lines) {
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0 && !keep_bare_lines)
            continue;
        const QString name = text.left(eq < 0 ? text.size() : eq).mid(1).trimmed();
        tags.insert(name, eq < 0 ? QString() : text.mid(eq + 1).trimmed());
    }
    return tags;
}

} // namespace vel::exiftool_args
