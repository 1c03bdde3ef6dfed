/*
 * Shows a fixed-size notice as soon as it is constructed. The constructor does all the work and
 * does not block, so the text is painted only once the caller lets events run.
 */
#include "vel/ui/dialog_please_wait.h"

#include "vel/ui/palette.h"

#include <QGridLayout>
#include <QLabel>

dialog_please_wait::dialog_please_wait(QWidget* parent, const QString& title, const QString& message)
    : QDialog(parent, Qt::WindowFlags())
{
    setStyleSheet(QStringLiteral("background-color:%1;color:%2;border-color:%3;font: 12px;")
                      .arg(ui_color::css(ui_color::panel), ui_color::css(ui_color::text_dialog),
                           ui_color::css(ui_color::border_soft)));
    resize(285, 70);
    setMinimumSize(285, 70);
    setMaximumSize(285, 70);
    // CustomizeWindowHint drops the default title bar buttons. Changing the flags hides a visible
    // window, so this must precede show().
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setSizeGripEnabled(false);
    setWindowTitle(title);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* text = new QLabel(message, this);
    text->setStyleSheet(QStringLiteral("font-size:14px;"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    show();
}

dialog_please_wait::~dialog_please_wait() = default;
