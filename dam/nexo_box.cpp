/*
 * Builds a message box on the stack, gives it a single OK button and runs it; it is destroyed on
 * return.
 */
#include "nexo_box.h"

#include "vel/ui/message_box.h"

namespace nexo_box {

void show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    vel::message_box box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    vel::message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::Ok);
    vel::message_box::runMessageBox(&box);
}

} // namespace nexo_box
