/*
 * Opens Qt's own file dialog with a theme built from the shared palette and style pieces. The
 * constructor passes the start path through existing_start before QFileDialog sees it, then turns
 * off the native dialog and sets the sheet on itself, where it takes precedence over a parent's
 * rules.
 */
#include "vel/ui/file_dialog.h"

#include "vel/ui/dialog_css_parts.h"
#include "vel/ui/palette.h"

#include <QDir>
#include <QFileInfo>

namespace vel {

file_dialog::file_dialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
    : QFileDialog(parent, caption, existing_start(start), filter)
{
    // The platform's own dialog would ignore the theme; Qt's follows the style sheet.
    setOption(QFileDialog::DontUseNativeDialog);
    setStyleSheet(style_sheet());
}

file_dialog::~file_dialog() = default;

QString file_dialog::existing_start(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    // absolutePath drops the last name, so a missing file in an existing folder opens that folder
    // without entering the loop.
    QDir folder(QFileInfo(path).absolutePath());
    while (!folder.exists()) {
        if (!folder.cdUp())
            return QDir::homePath();
    }
    return folder.absolutePath();
}

const QString& file_dialog::style_sheet()
{
    using ui_color::css;
    // Built at the first call and shared by later dialogs, so the colours are read once. Each arg
    // call belongs to its own literal, so %1 means a different colour in each piece. The order
    // matters: where selectors are equally specific, the later rule wins, which is how the tool
    // buttons lose the border image of the general button rules.
    static const QString sheet =
        QStringLiteral("*{background-color:%1;color:%2;border-image:none;}"
                       "QAbstractItemView,QLineEdit,QComboBox{background-color:%3;color:%2;border:1px solid %4;"
                       "selection-background-color:%5;selection-color:%6;}"
                       "QHeaderView::section{background-color:%7;color:%2;border:none;border-right:1px solid %4;"
                       "padding:2px 4px;}")
            .arg(css(ui_color::panel), css(ui_color::text_dialog), css(ui_color::field), css(ui_color::border),
                 css(ui_color::selected_field), css(ui_color::text_list), css(ui_color::control))
        + QLatin1String(dialog_css_parts::dark_buttons)
        // After the buttons' rules: the tool bar's icon buttons stay flat.
        + QStringLiteral("QToolButton{border:none;border-image:none;padding:2px;}QToolButton:hover{background-color:%1;}")
              .arg(css(ui_color::button_hover))
        + QLatin1String(dialog_css_parts::arrow_tooltip_scrollbar)
        + QStringLiteral("QScrollBar:horizontal{border:none;background-color:%1;height:11px;margin:0px;}"
                         "QScrollBar::handle:horizontal{border:1px solid black;border-radius:5px;background:black;"
                         "min-width:20px;}QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{"
                         "background:black;width:0px;}")
              .arg(css(ui_color::panel));
    return sheet;
}

} // namespace vel
