/*
 * Gives the sign-in pages an error banner and closes the dialog as accepted when a page emits
 * done(true); done(false) leaves it open.
 */
#include "page.h"

#include "signin_dialog.h"

#include <QLabel>

namespace myvel {

const QString page::banner_style = QStringLiteral(
    "font-weight: bold; background-color: rgb(255, 12, 0); padding-top: 0.5em; padding-bottom: 0.5em; "
    "border-radius: 5px;");

page::page(signin_dialog* dialog) : QWidget(dialog), host(dialog), error(new QLabel(this))
{
    error->setWordWrap(true);
    // Error texts can quote a web service.
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(banner_style);
    error->hide();
    connect(this, &page::done, dialog, [dialog](bool success) {
        if (success)
            dialog->accept();
    });
}

void page::set_error(const QString& message)
{
    error->setText(message);
    // An empty message hides the banner, and clear_error() relies on that.
    error->setVisible(!message.isEmpty());
}

void page::clear_error()
{
    set_error({});
}

} // namespace myvel
