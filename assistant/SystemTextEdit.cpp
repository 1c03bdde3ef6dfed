/*
 * Provides a plain-text area with a modest preferred height and a themed style sheet.
 */
#include "SystemTextEdit.h"

#include "vel/ui/palette.h"

#include <QFontMetrics>

SystemTextEdit::SystemTextEdit(QWidget* parent) : QTextEdit(parent)
{
    // Pasted text loses its formatting.
    setAcceptRichText(false);
}

SystemTextEdit::~SystemTextEdit() = default;

QSize SystemTextEdit::sizeHint() const
{
    // Room for four lines plus a margin: with a line spacing of 17 the height is 76.
    return QSize(256, 4 * fontMetrics().lineSpacing() + 8);
}

QString systemTextEditStyleSheet(bool marked)
{
    return QStringLiteral("QTextEdit {    background-color:%1;    border:2px solid %2;    border-radius:5px;    "
                          "font-size:14px;    color:%3;    padding:6px 4px;}")
        .arg(ui_color::css(ui_color::field), ui_color::css(marked ? ui_color::error : ui_color::border),
             ui_color::css(ui_color::text));
}
