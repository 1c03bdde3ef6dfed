/*
 * Builds a modal question with up to three buttons and returns the code of the chosen one. Cancel
 * is present in every case, while Duplicate and Replace depend on the caller's flags. The dialog
 * lives on the stack and owns its widgets, so they go away with it on return.
 */
#include "vel/ui/ask_replace.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A click ends the dialog through done() with the given code. Capturing the dialog by reference
// works because the button is its child and cannot outlive it.
button_round_quillon* add_choice(QDialog& dialog, QHBoxLayout* row, const QString& caption, int code)
{
    auto* button = new button_round_quillon(caption, QString(), &dialog);
    button->setFixedSize(110, 30);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, code] { dialog.done(code); });
    row->addWidget(button);
    return button;
}

} // namespace

int ask_replace(QWidget* parent, const QString& title, const QString& message, bool offer_duplicate,
                bool offer_replace, const QString& replace_impossible_reason)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.setMinimumWidth(420);
    dialog.setStyleSheet(dialog_css() + ui_color::tooltip_css());
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* text = new QLabel(message, &dialog);
    text->setWordWrap(true);
    text->setStyleSheet(text_color_css(ui_color::text_body));
    layout->addWidget(text);

    // The same captions are looked up under different translation contexts, depending on whether
    // Duplicate is offered.
    const char* context = offer_duplicate ? "dialog_replace" : "MainWindow";
    auto* row = new QHBoxLayout();
    row->setSpacing(15);
    row->addStretch();
    add_choice(dialog, row, QCoreApplication::translate(context, "Cancel"), 0);
    button_round_quillon* duplicate = nullptr;
    button_round_quillon* replace = nullptr;
    if (offer_duplicate)
        duplicate = add_choice(dialog, row, QCoreApplication::translate("dialog_replace", "Duplicate"), 2);
    if (offer_replace) {
        replace = add_choice(dialog, row, QCoreApplication::translate(context, "Replace"), 1);
        // A given reason keeps Replace visible but disabled, with the tooltip explaining why it
        // cannot be chosen.
        if (!replace_impossible_reason.isEmpty()) {
            replace->setEnabled(false);
            replace->setToolTip(replace_impossible_reason);
        }
    }
    // Duplicate is preferred as the default, so Enter does not overwrite anything when both
    // choices are offered.
    if (duplicate)
        duplicate->setDefault(true);
    else if (replace)
        replace->setDefault(true);
    layout->addLayout(row);
    return vel::message_box::run_modal(&dialog);
}
