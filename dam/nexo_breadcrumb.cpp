/*
 * Turns the plain values in `parts` into one line of text, without touching a widget or the store.
 * full_text picks the search, bare or folder form, then appends the result of count_text and the
 * file name.
 */
#include "nexo_breadcrumb.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("nexo_file_bar", text);
}

} // namespace

namespace nexo_breadcrumb {

QString count_text(int filter_count, int total, int loaded)
{
    const bool filtered = filter_count > 0;
    if (total < 0) {
        if (loaded <= 0)
            return filtered ? tr("(filtered)") : QString();
        // The count so far is a lower bound: 50 loaded with an unknown total gives "(50＋
        // results)".
        return (filtered ? tr("(filtered, %1\uFF0B results)") : tr("(%1\uFF0B results)")).arg(loaded);
    }
    if (total == 1)
        return filtered ? tr("(filtered, 1 result)") : tr("(1 result)");
    return (filtered ? tr("(filtered, %1 results)") : tr("(%1 results)")).arg(total);
}

QString full_text(const parts& p)
{
    const QString separator = QStringLiteral(" > ");
    QString text;
    if (!p.search_text.isEmpty()) {
        QString base = p.connection_label;
        if (!p.folder_path.isEmpty())
            base += separator + p.folder_path;
        // The three-argument arg() fills all places in one pass, so a "%2" inside a folder name
        // stays as it is.
        text = QStringLiteral("Nexo / %1 > %2 > %3").arg(base, tr("Search"), tr("\u201C%1\u201D").arg(p.search_text));
    } else if (p.connection_label.isEmpty()) {
        // With neither search nor connection, counts and file name are left out.
        return QStringLiteral("Nexo");
    } else {
        text = p.folder_path.isEmpty() ? QStringLiteral("Nexo / %1").arg(p.connection_label)
                                       : QStringLiteral("Nexo / %1 > %2").arg(p.connection_label, p.folder_path);
    }
    const QString counts = count_text(p.filter_count, p.total, p.loaded);
    if (!counts.isEmpty())
        text += QLatin1Char(' ') + counts;
    if (!p.file_name.isEmpty())
        text += separator + p.file_name;
    return text;
}

} // namespace nexo_breadcrumb
