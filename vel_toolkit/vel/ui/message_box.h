#pragma once

#include <QMessageBox>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace vel {

// The program's modal boxes in the dark theme. Every call returns the clicked standard button,
// or Cancel when the box was closed without one.
class message_box : public QMessageBox
{
    Q_OBJECT

public:
    message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::NoButton, QWidget* parent = nullptr);
    ~message_box() override;

    static void initMessageBox(QMessageBox* box, QMessageBox::StandardButtons buttons,
                               QMessageBox::StandardButton default_button);
    static QMessageBox::StandardButton runMessageBox(QMessageBox* box);

    static QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes
                                                                                       | QMessageBox::No,
                                                QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    // Yes and No with own captions; the result is still Yes, No or Cancel.
    static QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                const QString& yes_text, const QString& no_text,
                                                QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton default_button = QMessageBox::NoButton);

    // Runs any of the toolkit's modal dialogs; the one place where a test can script the answer.
    static int run_modal(QDialog* dialog);

    // Test hook: when set, every modal run calls it with the dialog once its event loop runs. The hook
    // answers (clicks a button, fills a field, accepts); a dialog still open afterwards is rejected,
    // i.e. closed without a button. Production code never sets it.
    static std::function<void(QDialog*)> scripted_answer;

    // Runs a menu modally at a global position and returns the chosen action, null when none.
    static QAction* run_menu(QMenu* menu, const QPoint& global_pos);

    // Test hook for run_menu: it is handed the built menu and picks an action (or null) instead of
    // showing it; a chosen action of the menu or of one of its submenus that is visible and enabled is
    // triggered. Production code never sets it.
    static std::function<QAction*(QMenu*)> scripted_menu_answer;

    static bool verbose;
};

} // namespace vel
