/*
 * Builds menu actions with shortened text and fills drag data with one file's URL; bad input gives
 * null or false and changes nothing.
 */
#include "vel/ui/menu_helpers.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

QAction* add_elided_action(QWidget* menu, const QString& text, Qt::TextElideMode mode)
{
    if (!menu)
        return nullptr;
    const QString elided = QFontMetrics(menu->font()).elidedText(text, mode, 360);
    // Doubling comes after eliding, so the extra characters do not count toward the width: "A & B"
    // becomes "A && B", which the menu draws with one ampersand.
    QString shown = elided;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* action = new QAction(shown, menu);
    if (elided != text)
        action->setToolTip(text);
    menu->addAction(action);
    return action;
}

bool set_mime_local_file(QMimeData* mime, const QString& path)
{
    if (!mime)
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    mime->setUrls({QUrl::fromLocalFile(info.absoluteFilePath())});
    return true;
}
