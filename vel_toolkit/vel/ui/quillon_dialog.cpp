/*
 * Builds a modal dialog in two steps around one vertical layout. start_quillon_dialog installs the
 * layout with the message on top; the caller adds its fields, then add_dialog_buttons appends the
 * button row, which therefore has to come last to sit at the bottom.
 */
#include "vel/ui/quillon_dialog.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/palette.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QVBoxLayout* start_quillon_dialog(QDialog* dialog, const QString& title, const QString& message)
{
    dialog->setWindowTitle(title);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setModal(true);
    dialog->setMinimumWidth(400);
    dialog->setStyleSheet(dialog_css());
    auto* layout = new QVBoxLayout(dialog);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* text = new QLabel(message, dialog);
    text->setWordWrap(true);
    text->setStyleSheet(text_color_css(ui_color::text_body));
    layout->addWidget(text);
    return layout;
}

button_round_quillon* add_dialog_buttons(QDialog* dialog, QVBoxLayout* layout, const QString& confirm_text,
                                         bool confirm_is_default)
{
    // Created without a parent; addLayout below hands it to the dialog's layout.
    auto* row = new QHBoxLayout();
    row->setSpacing(15);
    row->addStretch();
    auto* cancel = new button_round_quillon(QCoreApplication::translate("quillon_dialog", "Cancel"), QString(), dialog);
    cancel->setFixedSize(80, 30);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* confirm = new button_round_quillon(confirm_text, QString(), dialog);
    confirm->setFixedSize(80, 30);
    row->addWidget(cancel);
    row->addWidget(confirm);
    layout->addLayout(row);
    (confirm_is_default ? confirm : cancel)->setDefault(true);
    return confirm;
}
