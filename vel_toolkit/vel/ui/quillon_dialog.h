#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;
class button_round_quillon;

// The common frame of the small dialogs: title, message and a layout for further fields.
QVBoxLayout* start_quillon_dialog(QDialog* dialog, const QString& title, const QString& message);

// Appends the Cancel / confirm row; Cancel rejects, the caller wires the returned confirm button.
button_round_quillon* add_dialog_buttons(QDialog* dialog, QVBoxLayout* layout, const QString& confirm_text,
                                         bool confirm_is_default);
