/*
 * Checks that the window's launchers tell the user a path or an address when the desktop can open
 * neither a file manager nor a browser. The desktop's programs are hidden before the first case.
 * Static hooks of message_box stand in for the user: one picks the menu entry, the other records
 * and accepts the boxes, and both must be set before the action that opens a menu or dialog.
 */
#include "bl_test_main.h"
#include "test_environment.h"
#include "window_fixture.h"

#include "vel/ui/message_box.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

// Where the desktop can start no file manager or browser, the window's launchers say so and tell the
// path or address, instead of doing nothing.
class test_window_silent_launchers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(bl::test::hide_desktop_programs());
    }

    // The hooks are static and outlive a case, so they are cleared after each one, whether it
    // passed or failed.
    void cleanup()
    {
        vel::message_box::scripted_answer = nullptr;
        vel::message_box::scripted_menu_answer = nullptr;
    }

    void local_bar_show_in_file_browser_tells_the_folder()
    {
        QTemporaryDir project;
        auto window = bl::test::make_main_window({{QStringLiteral("dir_save"), project.path()}});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Picks the entry by its visible text; a null result means that nothing was chosen.
        vel::message_box::scripted_menu_answer = [](QMenu* menu) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String("Show in File Browser"))
                    return a;
            return nullptr;
        };
        const QStringList shown = boxes_while([&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 40),
                                    window->folder().bar()->mapToGlobal(QPoint(200, 40)));
            // sendEvent returns only after the event was handled, so the box has been recorded by
            // the time boxes_while returns.
            QCoreApplication::sendEvent(window->folder().bar(), &event);
        });
        QCOMPARE(shown, QStringList{"Show in File Browser|No file browser could be started. The folder is here:\n\n"
                                    + QDir(project.path()).absolutePath()});
    }

    void watch_tutorials_tells_the_address()
    {
        auto window = bl::test::make_main_window(
            {{QStringLiteral("tutorials_url"), QStringLiteral("https://tutorials.example.org/studio")}});
        QStringList shown;
        // This hook sees the about box as well as the message box that its button opens. The cast
        // tells them apart, and the message box is recorded and accepted.
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                shown << box->windowTitle() + "|" + box->text();
                box->accept();
                return;
            }
            if (auto* button = dialog->findChild<QPushButton*>(QStringLiteral("watch_tutorials")))
                button->click();
        };
        window->open_about_box();
        QCOMPARE(shown, QStringList{"Watch tutorials|No web browser could be started. The page is at:\n\n"
                                    "https://tutorials.example.org/studio"});
    }

private:
    // Runs the action and returns one "title|text" entry for each message box it opened, in order.
    // Other dialogs are neither recorded nor answered, so the list shows a missing or an extra box
    // alike.
    QStringList boxes_while(const std::function<void()>& act)
    {
        QStringList shown;
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                shown << box->windowTitle() + "|" + box->text();
                box->accept();
            }
        };
        act();
        return shown;
    }

};

BL_TEST_MAIN(test_window_silent_launchers)
#include "test_window_silent_launchers.moc"
