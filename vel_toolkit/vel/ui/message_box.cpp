/*
 * Shows modal message boxes in one dark style and turns the click into a standard button. The
 * static helpers create a box without buttons, let initMessageBox add them and choose the default,
 * and then call runMessageBox, which runs the box through run_modal and reads the clicked button.
 * run_modal and run_menu look at the two static hooks at the start of a run, so a hook must be set
 * before the dialog or menu is started.
 */
#include "vel/ui/message_box.h"
#include "vel/log/toolkit_log.h"

#include "vel/ui/dialog_css_parts.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace vel {

std::function<void(QDialog*)> message_box::scripted_answer;
std::function<QAction*(QMenu*)> message_box::scripted_menu_answer;
// Makes runMessageBox write the title, the text and the clicked caption to the debug log.
bool message_box::verbose = false;

namespace {

const QString& box_css_text()
{
    static const QString css = QStringLiteral("* {background-color: rgb(47,47,47);color: rgb(198,213,210); }/*QAbstractButton { background-color: r"
    "gb(36,36,36);background-image: none;border-image: none; }*/")
                        + QLatin1String(dialog_css_parts::dark_buttons);
    return css;
}

const char* const icon_label_css = "background: none; background-color: rgb(47,47,47); color: rgb(184,196,191);";

QMessageBox::StandardButton run_box(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton default_button)
{
    // The buttons are left out here because initMessageBox adds them; passing them in both places
    // would show each one twice.
    message_box box(icon, title, text, QMessageBox::NoButton, parent);
    message_box::initMessageBox(&box, buttons, default_button);
    return message_box::runMessageBox(&box);
}

} // namespace

message_box::message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setStyleSheet(box_css_text());
}

message_box::~message_box() = default;

// Adds the requested buttons and makes at most one of them the default. With NoButton as
// default_button the first added button in the accept role is taken: for Ok and Cancel that is Ok.
// Yes has a role of its own, so for Yes and No nothing is set here. A null box is ignored.
void message_box::initMessageBox(QMessageBox* box, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton default_button)
{
    if (!box)
        return;
    // The label's own sheet takes precedence over the "*" rule it would otherwise get from the
    // box.
    if (auto* icon_label = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon_label->setStyleSheet(QString::fromLatin1(icon_label_css));
    auto* button_box = box->findChild<QDialogButtonBox*>();
    // Walks the flags one bit at a time, so buttons are added in the order of their flag values,
    // whatever order the caller wrote them in.
    for (unsigned mask = QMessageBox::Ok; mask <= QMessageBox::RestoreDefaults; mask <<= 1) {
        const auto flag = QMessageBox::StandardButton(mask);
        if (!buttons.testFlag(flag))
            continue;
        QPushButton* added = box->addButton(flag);
        // The first match wins, and a default set before this call is kept; the remaining buttons
        // are still added.
        if (!added || box->defaultButton())
            continue;
        const bool make_default = default_button == QMessageBox::NoButton
                                      ? button_box && button_box->buttonRole(added) == QDialogButtonBox::AcceptRole
                                      : flag == default_button;
        if (make_default)
            box->setDefaultButton(added);
    }
}

// The box must not be null and must still exist after the run, since its clicked button is read
// then.
QMessageBox::StandardButton message_box::runMessageBox(QMessageBox* box)
{
    run_modal(box);
    QAbstractButton* clicked = box->clickedButton();
    if (verbose)
        qCDebug(core_log, "MessageBox \"%s\" \"%s\": %s", box->windowTitle().toUtf8().constData(),
                box->text().toUtf8().constData(), clicked ? clicked->text().toUtf8().constData() : "Cancel");
    // No recorded click reads as Cancel, even for a box that has no such button.
    if (!clicked)
        return QMessageBox::Cancel;
    // A clicked button that is not a standard one comes back as NoButton.
    return box->standardButton(clicked);
}

int message_box::run_modal(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (scripted_answer) {
        QPointer<QDialog> guard(dialog);
        auto answer = scripted_answer;
        // exec() blocks, so the answer has to be queued before it; the zero timer fires once the
        // dialog's event loop runs. With the dialog as context, the timer is dropped if the dialog
        // is destroyed first.
        QTimer::singleShot(0, dialog, [guard, answer] {
            if (guard)
                answer(guard);
            // The hook may have deleted the dialog, hence the second check. Rejecting one that is
            // still open lets exec() return instead of waiting for a user.
            if (guard && guard->isVisible())
                guard->reject();
        });
    }
    return dialog->exec();
}

namespace {

// The action can be clicked in the menu: it is visible and enabled there or in one of its submenus.
bool offers(QMenu* menu, QAction* action)
{
    for (QAction* entry : menu->actions()) {
        // A hidden or disabled entry rules out its whole submenu, even if the wanted action inside
        // it is enabled.
        if (!entry->isVisible() || !entry->isEnabled())
            continue;
        if (entry == action)
            return true;
        if (entry->menu() && offers(entry->menu(), action))
            return true;
    }
    return false;
}

} // namespace

QAction* message_box::run_menu(QMenu* menu, const QPoint& global_pos)
{
    if (!menu)
        return nullptr;
    if (!scripted_menu_answer)
        return menu->exec(global_pos);
    QAction* chosen = scripted_menu_answer(menu);
    // Besides unreachable entries this refuses an action that belongs to some other menu.
    if (!chosen || !offers(menu, chosen))
        return nullptr;
    // As a click does: the menus that hold the action report it (a submenu's to its parents too).
    chosen->trigger();
    return chosen;
}

QMessageBox::StandardButton message_box::information(QWidget* parent, const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton default_button)
{
    return run_box(QMessageBox::Information, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button)
{
    return run_box(QMessageBox::Question, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes_text, const QString& no_text,
                                                  QMessageBox::StandardButton default_button)
{
    message_box box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    initMessageBox(&box, QMessageBox::Yes | QMessageBox::No, default_button);
    // Only the captions change; the buttons keep their standard identity, so runMessageBox can
    // still map the click to Yes or No.
    if (QAbstractButton* yes = box.button(QMessageBox::Yes))
        yes->setText(yes_text);
    if (QAbstractButton* no = box.button(QMessageBox::No))
        no->setText(no_text);
    return runMessageBox(&box);
}

QMessageBox::StandardButton message_box::warning(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton default_button)
{
    return run_box(QMessageBox::Warning, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::critical(QWidget* parent, const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button)
{
    return run_box(QMessageBox::Critical, parent, title, text, buttons, default_button);
}

} // namespace vel
