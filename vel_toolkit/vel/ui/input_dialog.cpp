/*
 * Runs modal dialogs that ask for a line of text or an item of a list, in one of two dark styles.
 * get_item and get_text each build a QInputDialog on the stack, style it by new_flat_style, fill
 * it, run it through message_box::run_modal and report acceptance through ok. The flag is read at
 * each call, so changing it does not restyle a dialog that is already open.
 */
#include "vel/ui/input_dialog.h"

#include "vel/ui/dialog_css_parts.h"
#include "vel/ui/message_box.h"

#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace vel {

namespace {

const QString& framed_css()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order of the parts matters: of two equally specific style sheet rules the later
    // one wins.
    static const QString css = QStringLiteral("* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); }/*Q"
        "AbstractButton { background-color: rgb(99,99,99); }*/")
                               + QLatin1String(dialog_css_parts::dark_buttons)
                               + QStringLiteral("QLineEdit { border: 1px solid rgb(99,99,99); background-color: rgb(38,38,38); }QComboBox{padding-lef"
        "t:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);fon"
        "t-size:12px;background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}QCo"
        "mboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb"
        "(200,210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}Q"
        "ComboBox QAbstractItemView::item{padding-left:0.5em;}QComboBox::drop-down{outline:0px;selection-back"
        "ground-color:rgb(200,210,200);border-width:0px;border-left:1px solid rgb(99,99,99);}")
                               + QLatin1String(dialog_css_parts::arrow_tooltip_scrollbar);
    return css;
}

const QString& flat_css()
{
    // Carries its own borderless button rules where the framed sheet takes in dark_buttons; the
    // part for arrows, tooltips and scroll bars is shared by both.
    static const QString css = QStringLiteral("* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); }QAb"
        "stractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; b"
        "order:none;}QAbstractButton::pressed{border-style:none;border:none;}QAbstractButton::hover{color:#f0"
        "f0f0;}QAbstractButton::disabled{color:rgba(129,136,133,50%);}QLineEdit {background:rgb(38,38,38);col"
        "or:rgb(220,220,220);border:none;selection-background-color:rgb(198,213,210);selection-color:#000;}QC"
        "omboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:r"
        "gb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border:none;selection-color:#000;color"
        ":rgb(160,160,160);}QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selectio"
        "n-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border:none;selection-color:#000;"
        "color:rgb(198,213,210);}QComboBox QAbstractItemView::item{padding-left:0.5em;}QComboBox::drop-down{o"
        "utline:0px;selection-background-color:rgb(200,210,200);border:none;}")
                               + QLatin1String(dialog_css_parts::arrow_tooltip_scrollbar);
    return css;
}

void apply_current_style(QInputDialog* dialog)
{
    if (input_dialog::new_flat_style)
        style_dialog_flat(dialog);
    else
        style_dialog(dialog);
}

void style_with(QInputDialog* dialog, const QString& css)
{
    if (!dialog)
        return;
    // Clears only the help button's bit and keeps the other flags. Changing window flags hides a
    // visible widget, so style a dialog before showing it.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setStyleSheet(css);
}

// Qt sizes the dialog for a short text; a longer one (a file name to rename) is shown whole, up to
// three quarters of the screen.
void widen_to_show(QInputDialog& dialog, const QString& text)
{
    // Fonts and padding from the style sheet take effect on polishing; measured earlier, the size
    // hints could belong to the unstyled dialog.
    dialog.ensurePolished();
    auto* edit = dialog.findChild<QLineEdit*>();
    if (!edit)
        return;
    edit->ensurePolished();
    const QSize hint = dialog.sizeHint();
    // The field's frame, padding and cursor room, and the dialog's margins around it.
    const int spare = hint.width() - edit->sizeHint().width() + 24;
    // With a dialog hint of 200, a field hint of 140 and a text 500 pixels wide, spare is 84 and
    // wanted is 584. On a screen with 1920 available pixels the limit is 1440, which a text of
    // 2000 pixels would reach.
    int wanted = edit->fontMetrics().horizontalAdvance(text) + spare;
    if (const QScreen* screen = dialog.screen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 3 / 4);
    // Only ever widens: a short text, or a limit below the hint, leaves the dialog at its own
    // size.
    if (wanted > hint.width())
        dialog.resize(wanted, hint.height());
}

} // namespace

namespace input_dialog {

bool new_flat_style = false;

QString get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items, int current,
                 bool editable, bool* ok, Qt::WindowFlags flags, Qt::InputMethodHints hints)
{
    // The casts cover both ends in one comparison: -1 becomes a huge unsigned number and fails, as
    // does any index into an empty list. Both give an empty initial text.
    const QString initial = unsigned(current) < unsigned(items.size()) ? items.at(current) : QString();
    QInputDialog dialog(parent, flags);
    apply_current_style(&dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    // Editable first, so that an empty initial text shows as empty instead of the first item.
    dialog.setComboBoxEditable(editable);
    dialog.setTextValue(initial);
    dialog.setInputMethodHints(hints);
    const bool accepted = message_box::run_modal(&dialog) == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    // Cancelling gives back the initial item, not an empty string, so a caller that must notice
    // the cancel has to pass ok.
    return accepted ? dialog.textValue() : initial;
}

QString get_text(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                 const QString& text, bool* ok, Qt::WindowFlags flags, Qt::InputMethodHints hints,
                 const QString& ok_text, const QString& cancel_text)
{
    QInputDialog dialog(parent, flags);
    apply_current_style(&dialog);
    dialog.setWindowTitle(title);
    // Replaces the flags left by the styling, so non-zero flags from the caller apply exactly as
    // given. The default set names its hints one by one and leaves out the help button.
    dialog.setWindowFlags(flags ? flags
                                : Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                      | Qt::WindowCloseButtonHint);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(mode);
    dialog.setInputMethodHints(hints);
    // An empty text keeps the button text Qt provides.
    if (!ok_text.isEmpty())
        dialog.setOkButtonText(ok_text);
    if (!cancel_text.isEmpty())
        dialog.setCancelButtonText(cancel_text);
    // Comes after the label, text and button texts are set, since they all go into the size hint.
    widen_to_show(dialog, text);
    const bool accepted = message_box::run_modal(&dialog) == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    // A cancel and an accepted empty field both look empty here; only ok tells them apart.
    return accepted ? dialog.textValue() : QString();
}

} // namespace input_dialog

void style_dialog(QInputDialog* dialog)
{
    style_with(dialog, framed_css());
}

void style_dialog_flat(QInputDialog* dialog)
{
    style_with(dialog, flat_css());
}

// Ignores the key code. A false here does not mean the key is up, so ask get_key_state_supported
// first.
bool get_key_state(int)
{
    return false;
}

bool get_key_state_supported()
{
    return false;
}

} // namespace vel
