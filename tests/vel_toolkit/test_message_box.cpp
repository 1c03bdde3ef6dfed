/*
 * Exercises the toolkit's message boxes, input dialogs, user notices and scripted menus with
 * nobody at the screen. A test sets message_box::scripted_answer, which receives the open dialog
 * and may click, accept or inspect it; if it does nothing, the call returns as if the dialog had
 * been dismissed. Notices go one step further, from user_notice through an installed presenter to
 * a box. The hooks and switches outlive a single test, so they have to be put back afterwards.
 */
#include "bl_test_main.h"

#include "vel/core/user_notice.h"
#include "vel/ui/input_dialog.h"
#include "vel/ui/message_box.h"
#include "vel/ui/user_notice_box.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <thread>

namespace {

// Compares the full caption, including an "&" for the shortcut, and searches nested children too.
// Returns nullptr when nothing matches, which one test uses to show that a caption is gone.
QAbstractButton* button_with_text(QDialog* dialog, const QString& text)
{
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class test_message_box : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and every data row, also after a failed check,
    // so hooks that capture a test's locals do not stay behind. Dropping the presenter brings back
    // plain logging, which user_notices_without_a_box_are_logged() starts from.
    void cleanup()
    {
        vel::message_box::scripted_answer = nullptr;
        vel::message_box::verbose = false;
        vel::input_dialog::new_flat_style = false;
        vel::user_notice::set_presenter(nullptr);
    }

    void default_button_data()
    {
        // NoButton has two meanings here: as "requested" the caller leaves the choice open, as
        // "expected" the box has no default button.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("Save|Ok: Ok is added first and accepts")
            << int(QMessageBox::Save | QMessageBox::Ok) << int(QMessageBox::NoButton) << int(QMessageBox::Ok);
        QTest::newRow("Yes/No: no accept role, no default")
            << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::NoButton) << int(QMessageBox::NoButton);
        QTest::newRow("Ok/Cancel: Ok") << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::NoButton)
                                       << int(QMessageBox::Ok);
        QTest::newRow("requested Cancel") << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel)
                                          << int(QMessageBox::Cancel);
        // A request that cannot be met leaves the box without a default; it does not fall back to
        // Ok.
        QTest::newRow("requested button not in the box")
            << int(QMessageBox::Ok) << int(QMessageBox::Yes) << int(QMessageBox::NoButton);
    }
    void default_button()
    {
        QFETCH(int, buttons);
        QFETCH(int, requested);
        QFETCH(int, expected);
        vel::message_box box(QMessageBox::Information, "t", "x");
        vel::message_box::initMessageBox(&box, QMessageBox::StandardButtons(buttons),
                                         QMessageBox::StandardButton(requested));
        QPushButton* def = box.defaultButton();
        QCOMPARE(def ? int(box.standardButton(def)) : int(QMessageBox::NoButton), expected);
        // 0x400 is the value of QMessageBox::Ok, the one row with a single button; the other rows
        // ask for two. The count shows that initMessageBox adds the requested buttons and no extra
        // one.
        QCOMPARE(box.buttons().size(), QMessageBox::StandardButtons(buttons).toInt() == 0x400 ? 1 : 2);
    }

    void box_is_themed()
    {
        vel::message_box box(QMessageBox::Warning, "t", "x");
        vel::message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::NoButton);
        QVERIFY(box.styleSheet().startsWith("* {background-color: rgb(47,47,47);color: rgb(198,213,210); }"));
        QVERIFY(box.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        // This is the object name Qt itself gives the icon label, so the lookup depends on Qt's
        // internals. The label carries a style of its own, with a text colour that differs from
        // the box's.
        auto* icon_label = box.findChild<QLabel*>("qt_msgboxex_icon_label");
        QVERIFY(icon_label);
        QVERIFY(icon_label->styleSheet().contains("color: rgb(184,196,191);"));
    }

    void return_closes_information_with_ok()
    {
        // The key goes to the dialog and not to a button, so the test also shows that Ok is the
        // default and reacts to Return.
        vel::message_box::scripted_answer = [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); };
        QCOMPARE(vel::message_box::information(nullptr, "Title", "Text"), QMessageBox::Ok);
    }

    // Neither row offers Cancel, so callers have to be ready for a result that is not among their
    // buttons.
    void closing_without_a_button_gives_cancel_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::newRow("Ok only") << int(QMessageBox::Ok);
        QTest::newRow("Yes/No") << int(QMessageBox::Yes | QMessageBox::No);
    }
    void closing_without_a_button_gives_cancel()
    {
        QFETCH(int, buttons);
        bool shown = false;
        // The hook only looks and does not answer. The flag proves that the box was really on
        // screen, and that Cancel did not come from skipping it.
        vel::message_box::scripted_answer = [&](QDialog* dialog) { shown = dialog->isVisible(); };
        QCOMPARE(vel::message_box::warning(nullptr, "T", "X", QMessageBox::StandardButtons(buttons)),
                 QMessageBox::Cancel);
        QVERIFY(shown);
    }

    void two_text_question_keeps_standard_results()
    {
        vel::message_box::scripted_answer = [](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            // The requested default is still found under its standard id, although its caption has
            // been replaced.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
            // The standard caption must have been replaced, not joined by a second button.
            QVERIFY(!button_with_text(dialog, "&Yes"));
            button_with_text(dialog, "Keep going")->click();
        };
        QCOMPARE(vel::message_box::question(nullptr, "T", "X", "Keep going", "Stop", QMessageBox::Yes),
                 QMessageBox::Yes);
        // Asked again without a default button: the second caption stands for No.
        vel::message_box::scripted_answer = [](QDialog* dialog) { button_with_text(dialog, "Stop")->click(); };
        QCOMPARE(vel::message_box::question(nullptr, "T", "X", "Keep going", "Stop"), QMessageBox::No);
    }

    void verbose_logs_the_answer()
    {
        vel::message_box::verbose = true;
        vel::message_box::scripted_answer = [](QDialog*) {};
        // The expectation has to be registered before the call; Qt Test fails the test if the
        // message never arrives. The umlaut must show up unescaped in the log.
        QTest::ignoreMessage(QtDebugMsg, "MessageBox \"Über\" \"Text\": Cancel");
        QCOMPARE(vel::message_box::critical(nullptr, QString::fromUtf8("Über"), "Text"), QMessageBox::Cancel);
    }

    // The toolkit's pixel and log code tell and ask through user_notice; the box layer draws it.
    void user_notices_show_as_boxes_data()
    {
        // "clicked" set to NoButton leaves the box unanswered, which counts as a no. "answer"
        // matters for questions only, since the other kinds go through tell(), whose result is not
        // looked at.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("answer");
        using kind = vel::user_notice::kind;
        const int ok = QMessageBox::Ok;
        const int yes_no = QMessageBox::Yes | QMessageBox::No;
        QTest::newRow("information") << int(kind::information) << int(QMessageBox::Information) << ok << ok
                                     << false;
        QTest::newRow("warning") << int(kind::warning) << int(QMessageBox::Warning) << ok << ok << false;
        QTest::newRow("critical") << int(kind::critical) << int(QMessageBox::Critical) << ok << ok << false;
        QTest::newRow("question, yes")
            << int(kind::question) << int(QMessageBox::Question) << yes_no << int(QMessageBox::Yes) << true;
        QTest::newRow("question, no")
            << int(kind::question) << int(QMessageBox::Question) << yes_no << int(QMessageBox::No) << false;
        QTest::newRow("question, closed") << int(kind::question) << int(QMessageBox::Question) << yes_no
                                          << int(QMessageBox::NoButton) << false;
    }
    void user_notices_show_as_boxes()
    {
        QFETCH(int, level);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, clicked);
        QFETCH(bool, answer);
        vel::install_user_notice_box();
        // A real parent, so that the hook can check that it is handed through to the box.
        QWidget parent;
        QStringList seen;
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            // The cast to the toolkit's own class would fail for a plain QMessageBox.
            auto* box = qobject_cast<vel::message_box*>(dialog);
            QVERIFY(box);
            QCOMPARE(int(box->icon()), icon);
            QCOMPARE(box->standardButtons().toInt(), buttons);
            QCOMPARE(box->parentWidget(), &parent);
            // One entry per box, so the comparison at the end also proves that exactly one box
            // appeared.
            seen << box->windowTitle() + "|" + box->text();
            if (clicked != QMessageBox::NoButton)
                box->button(QMessageBox::StandardButton(clicked))->click();
        };
        const auto kind = vel::user_notice::kind(level);
        if (kind == vel::user_notice::kind::question)
            QCOMPARE(vel::user_notice::ask(&parent, "Title", "Text"), answer);
        else
            vel::user_notice::tell(kind, &parent, "Title", "Text");
        QCOMPARE(seen, QStringList{"Title|Text"});
    }

    void user_notices_without_a_box_are_logged()
    {
        // Would become true if a box opened in either half of this test.
        bool asked = false;
        vel::message_box::scripted_answer = [&](QDialog*) { asked = true; };
        // With no presenter the question is logged as "title - text" at warning level and answered
        // with no.
        QTest::ignoreMessage(QtWarningMsg, "Clear? - Really clear?");
        QVERIFY(!vel::user_notice::ask(nullptr, "Clear?", "Really clear?"));
        // Off the GUI thread the box layer shows nothing either.
        vel::install_user_notice_box();
        // The presenter is installed this time, but widgets may be used on the GUI thread only, so
        // a call from a worker must not open one.
        std::thread worker([] {
            vel::user_notice::tell(vel::user_notice::kind::information, nullptr, "Saved", "Where to");
        });
        // Joining first makes sure that the worker has finished before the flag is read.
        worker.join();
        QVERIFY(!asked);
    }

    void get_item_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accepted") << 1 << true << "b";
        // Index 2 is the initial item "c", and it comes back even though the dialog was not
        // accepted. The result alone does not tell the two cases apart; the ok flag does.
        QTest::newRow("rejected returns the initial item") << 2 << false << "c";
        // An index past the end or below zero names no initial item, so there is nothing to return
        // but an empty text.
        QTest::newRow("index outside, rejected") << 5 << false << "";
        QTest::newRow("negative index, rejected") << -1 << false << "";
    }
    void get_item()
    {
        QFETCH(int, index);
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        vel::message_box::scripted_answer = [accept](QDialog* dialog) {
            if (accept)
                dialog->accept();
        };
        // Starts as the opposite of the expected value, so the comparison below fails if
        // get_item() does not write the flag.
        bool ok = !accept;
        QCOMPARE(vel::input_dialog::get_item(nullptr, "T", "L", {"a", "b", "c"}, index, true, &ok), expected);
        QCOMPARE(ok, accept);
    }

    // The accepted counterpart of the outside rows above: the combo box must show an empty text,
    // not the first entry, and accepting it returns that empty text.
    void get_item_index_outside_shows_empty_text()
    {
        QString shown = "unset";
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            shown = dialog->findChild<QComboBox*>()->currentText();
            dialog->accept();
        };
        QCOMPARE(vel::input_dialog::get_item(nullptr, "T", "L", {"a", "b", "c"}, 5, true), QString());
        QCOMPARE(shown, QString());
    }

    void get_text_answers_and_window_flags()
    {
        Qt::WindowFlags flags;
        QString ok_caption;
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            // Everything is read inside the hook, while the dialog is open; the call hands back
            // only the text and the flag.
            flags = dialog->windowFlags();
            auto* input = qobject_cast<QInputDialog*>(dialog);
            ok_caption = input->okButtonText();
            // Replaces the initial "old", so the result shows that the edited text is returned.
            input->setTextValue("renamed");
            dialog->accept();
        };
        bool ok = false;
        QCOMPARE(vel::input_dialog::get_text(nullptr, "T", "Name", QLineEdit::Normal, "old", &ok, {}, Qt::ImhNone,
                                             "Rename", ""),
                 QStringLiteral("renamed"));
        QVERIFY(ok);
        // Masking first allows further bits to be set, while the comparison asks for every bit of
        // the mask and not just one of them.
        QCOMPARE(flags.toInt() & 0xa001003, 0xa001003);
        QVERIFY(!(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(ok_caption, QStringLiteral("Rename"));

        vel::message_box::scripted_answer = nullptr;
        vel::message_box::scripted_answer = [](QDialog*) {};
        // Unlike get_item(), a dismissed text dialog does not return its initial value: the result
        // is a null string, not "old". The flag is still true from the first call, so finding it
        // false proves that it was written.
        const QString rejected = vel::input_dialog::get_text(nullptr, "T", "Name", QLineEdit::Normal, "old", &ok);
        QVERIFY(rejected.isNull());
        QVERIFY(!ok);
    }

    // A scripted choice in a submenu is reported as a click there is: by the menu that was run.
    void scripted_menu_reaches_submenus_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("reported");
        QTest::newRow("top") << "Top" << "Top";
        QTest::newRow("submenu") << "Inner" << "Inner";
        // A disabled action cannot be chosen even by the script; it ends like a menu closed
        // without a choice.
        QTest::newRow("disabled") << "Off" << "";
    }
    void scripted_menu_reaches_submenus()
    {
        QFETCH(QString, pick);
        QFETCH(QString, reported);
        QMenu menu;
        menu.addAction("Top");
        QMenu* sub = menu.addMenu("More");
        sub->addAction("Inner");
        sub->addAction("Off")->setEnabled(false);
        QString triggered;
        // Connected to the outer menu only, so "Inner" has to be reported there although the
        // action belongs to the submenu.
        connect(&menu, &QMenu::triggered, this, [&](QAction* a) { triggered = a->text(); });
        vel::message_box::scripted_menu_answer = [&](QMenu* m) -> QAction* {
            // Gathers the actions of both menus, since those of the outer one include the "More"
            // entry but not what lies inside it.
            const QList<QAction*> all = m->actions() + sub->actions();
            for (QAction* a : all)
                if (a->text() == pick)
                    return a;
            return nullptr;
        };
        QAction* chosen = vel::message_box::run_menu(&menu, {});
        // The hook captures locals of this test and is cleared before they go out of scope.
        vel::message_box::scripted_menu_answer = nullptr;
        // The returned action and the signal have to agree; for the disabled action both stay
        // empty.
        QCOMPARE(chosen ? chosen->text() : QString(), reported);
        QCOMPARE(triggered, reported);
    }

    void flat_style_switch_data()
    {
        QTest::addColumn<bool>("flat");
        QTest::addColumn<QString>("line_edit_rule");
        QTest::newRow("framed") << false << "QLineEdit { border: 1px solid rgb(99,99,99);";
        QTest::newRow("flat") << true << "QLineEdit {background:rgb(38,38,38);color:rgb(220,220,220);border:none;";
    }
    void flat_style_switch()
    {
        QFETCH(bool, flat);
        QFETCH(QString, line_edit_rule);
        // Set before the dialogs are created, since their style sheets are what the switch
        // changes.
        vel::input_dialog::new_flat_style = flat;
        QString css;
        // Overwritten by each dialog, so the first check below sees the sheet of get_text() and
        // the second that of get_item(). Both dialogs must follow the same switch.
        vel::message_box::scripted_answer = [&](QDialog* dialog) { css = dialog->styleSheet(); };
        vel::input_dialog::get_text(nullptr, "T", "L");
        QVERIFY2(css.contains(line_edit_rule), qPrintable(css));
        vel::input_dialog::get_item(nullptr, "T", "L", {"a"});
        QVERIFY(css.contains(line_edit_rule));
    }
};

BL_TEST_MAIN(test_message_box)
#include "test_message_box.moc"
