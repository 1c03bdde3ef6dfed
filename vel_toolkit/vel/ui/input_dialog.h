#pragma once

#include <QInputDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>

class QWidget;

namespace vel {

namespace input_dialog {

// Flat style for every input dialog; the main window raises it once.
extern bool new_flat_style;

QString get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                 int current = 0, bool editable = true, bool* ok = nullptr, Qt::WindowFlags flags = {},
                 Qt::InputMethodHints hints = Qt::ImhNone);

QString get_text(QWidget* parent, const QString& title, const QString& label,
                 QLineEdit::EchoMode mode = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr,
                 Qt::WindowFlags flags = {}, Qt::InputMethodHints hints = Qt::ImhNone,
                 const QString& ok_text = QString(), const QString& cancel_text = QString());

} // namespace input_dialog

void style_dialog(QInputDialog* dialog);
void style_dialog_flat(QInputDialog* dialog);

// Whether a key is held down, asked of the platform; not available on this platform.
bool get_key_state(int key_code);
bool get_key_state_supported();

} // namespace vel
