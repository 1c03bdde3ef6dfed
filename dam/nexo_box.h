#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace nexo_box {

// A themed box with one OK button whose text is shown as plain text: service messages and
// DAM names in it never render as markup.
void show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

} // namespace nexo_box
