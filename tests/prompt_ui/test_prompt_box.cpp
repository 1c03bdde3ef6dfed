/*
 * Tests the tabbed prompt box, in which each tab is a variant with its own text, model, ratio and
 * picture settings while one editor shows the active tab. The tests change tabs by method calls,
 * clicks and the context menu, then compare the stored variants, the tab captions, the editor text
 * and the signals sent. Menus are answered by a scripted hook, so no test waits for a user.
 * Further tests cover the action buttons, the history popup with its two-line rows, and the
 * geometry of the field.
 */
#include "bl_test_main.h"

#include "prompt_ui/PopupRowText.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"

#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using vel::PromptBox;

namespace {

// Opens tab `index`'s menu with the scripted answer `choice` (empty: close it) and returns the
// texts of the entries it showed.
QStringList runTabMenu(PromptBox& box, int index, const QString& choice = QString())
{
    QStringList shown;
    // The hook is global and the lambda refers to locals of this function, so it has to be cleared
    // again before the function returns.
    vel::message_box::scripted_menu_answer = [&](QMenu* menu) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            // Hidden entries are skipped, so an entry missing from the result was not offered.
            // Disabled entries are still listed.
            if (action->isSeparator() || !action->isVisible())
                continue;
            shown << action->text();
            if (action->text() == choice)
                chosen = action;
        }
        // This stays null when no entry matches, so a choice that the menu does not offer leaves
        // the box unchanged and raises no error here.
        return chosen;
    };
    QWidget* tab = box.tabButtons().at(index);
    // Emitting the signal opens the menu without a real right click. The menu has to run before
    // emit returns, as the hook is cleared right after it.
    emit tab->customContextMenuRequested(QPoint(5, 5));
    vel::message_box::scripted_menu_answer = nullptr;
    return shown;
}

QStringList labels(const PromptBox& box)
{
    QStringList result;
    for (const vel::PromptVariant& variant : box.variants())
        result << variant.label;
    return result;
}

QStringList tabTexts(const PromptBox& box)
{
    QStringList result;
    // The buttons include the "+" at the end, unlike labels(), which reads the variants. Comparing
    // both shows that the captions follow the data.
    for (QWidget* tab : box.tabButtons())
        result << qobject_cast<QPushButton*>(tab)->text();
    return result;
}

// Three tabs holding "one", "two" and "three"; the third is active.
void fillThreeTabs(PromptBox& box)
{
    box.setPromptText("one");
    // The new tab becomes the active one, so the next setPromptText writes into it.
    box.addVariant();
    box.setPromptText("two");
    box.addVariant();
    box.setPromptText("three");
}

} // namespace

class test_prompt_box : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The flag is shared by all combo boxes of this type, so it is set once before the first
        // box is built.
        vel::native_button_combobox::custom_popup_frame = true;
    }

    void labels_run_from_a_to_zz_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("first") << 0 << "A";
        QTest::newRow("last single") << 25 << "Z";
        // Indexes 0 to 25 use up the single letters, so 26 starts again with two. 51 = 26 + 25 is
        // AZ, 52 moves on to BA, and 701 = 26 + 26 * 26 - 1 is the last pair, ZZ.
        QTest::newRow("first double") << 26 << "AA";
        QTest::newRow("51") << 51 << "AZ";
        QTest::newRow("52") << 52 << "BA";
        QTest::newRow("701") << 701 << "ZZ";
        QTest::newRow("negative") << -1 << "";
    }
    void labels_run_from_a_to_zz()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QCOMPARE(PromptBox::generateVariantLabel(index), label);
    }

    void closing_a_middle_tab_relabels_the_rest()
    {
        PromptBox box(nullptr, true);
        fillThreeTabs(box);
        QCOMPARE(tabTexts(box), (QStringList{"A", "B", "C", "+"}));
        // Closing B moves "three" from index 2 to 1, where it gets the label B. It was the active
        // tab and must stay so, which means that the active index has to drop from 2 to 1 as well.
        runTabMenu(box, 1, "Close tab");
        QCOMPARE(labels(box), (QStringList{"A", "B"}));
        QCOMPARE(tabTexts(box).mid(0, 2), (QStringList{"A", "B"}));
        QCOMPARE(box.variants().at(1).text, QString("three"));
        QCOMPARE(box.activeVariantIndex(), 1);
        QCOMPARE(box.promptText(), QString("three"));
    }

    void the_last_enabled_tab_can_be_neither_disabled_nor_closed()
    {
        PromptBox box(nullptr, true);
        box.addVariant();
        // Two tabs exist but only A is enabled now: the rule counts enabled tabs, not tabs.
        box.setVariantEnabled(1, false);
        const QStringList onA = runTabMenu(box, 0);
        QVERIFY(!onA.contains("Disable tab"));
        QVERIFY(!onA.contains("Close tab"));
        QVERIFY(onA.contains("Duplicate tab"));
        // B is already disabled, so closing it still leaves an enabled tab, and the menu may offer
        // it.
        const QStringList onB = runTabMenu(box, 1);
        QVERIFY(onB.contains("Enable tab"));
        QVERIFY(onB.contains("Close tab"));
    }

    void closing_the_only_tab_resets_it()
    {
        PromptBox box(nullptr, true);
        box.setPromptText("draft");
        box.setActiveVariantModel("model-x", "Model X");
        box.setActiveVariantRatio(16, 9);
        // The spy starts after the setup, so it counts only what closing the tab sends.
        QSignalSpy changed(&box, &PromptBox::variantChanged);
        const QStringList shown = runTabMenu(box, 0, "Close tab");
        QVERIFY(!shown.contains("Close All Tabs"));
        QCOMPARE(changed.count(), 1);
        // Both indexes are 0: the reset is reported as a change although the same position stays
        // active, so that listeners reload the emptied tab.
        QCOMPARE(changed.first(), (QVariantList{0, 0}));
        const vel::PromptVariant& only = box.variants().first();
        QCOMPARE(box.variants().size(), 1);
        QCOMPARE(only.label, QString("A"));
        QVERIFY(only.text.isEmpty() && only.enabled && only.aiModelId.isEmpty());
        QCOMPARE(only.aspectRatioW, 0);
        QVERIFY(box.promptText().isEmpty());
    }

    void close_all_except_a_disabled_tab_keeps_it_enabled()
    {
        PromptBox box(nullptr, true);
        fillThreeTabs(box);
        box.setVariantEnabled(1, false);
        // The tab that is kept was disabled. As the last one left it must be enabled again, and
        // since C was active, the editor has to switch to its text as well.
        runTabMenu(box, 1, "Close All Except This");
        QCOMPARE(box.variants().size(), 1);
        QCOMPARE(box.variants().first().label, QString("A"));
        QCOMPARE(box.variants().first().text, QString("two"));
        QVERIFY(box.variants().first().enabled);
        QCOMPARE(box.promptText(), QString("two"));
        QCOMPARE(tabTexts(box), (QStringList{"A", "+"}));
    }

    void add_copies_picture_settings_and_duplicate_copies_everything()
    {
        PromptBox box(nullptr, true);
        const QMap<QString, vel::SnippetPictureVariant> pictures{{"ref1", {false, QRectF(0.1, 0.1, 0.5, 0.5)}}};
        box.setPromptText("base");
        box.setVariantModelAndRatio(0, "model-x", "Model X", 3, 2);
        box.setVariantPictureVariants(0, pictures);
        box.setVariantEnabled(0, false);

        QSignalSpy added(&box, &PromptBox::variantAdded);
        box.addVariant();
        QCOMPARE(added.count(), 1);
        // A tab added with "+" semantics takes over the picture settings alone; text, model and
        // ratio start empty and the tab starts enabled.
        const vel::PromptVariant& plain = box.variants().at(1);
        QVERIFY(plain.text.isEmpty() && plain.aiModelId.isEmpty() && plain.enabled);
        QCOMPARE(plain.aspectRatioW, 0);
        QCOMPARE(plain.pictureVariants.value("ref1").active, false);

        runTabMenu(box, 0, "Duplicate tab");
        // The count is still 1: duplicating a tab does not send variantAdded, so a listener to
        // that signal does not hear of the copy.
        QCOMPARE(added.count(), 1);
        // The copy goes to the end of the list, not next to its source, so it gets index 2 and the
        // label C, and it becomes the active tab.
        const vel::PromptVariant& copy = box.variants().at(2);
        QCOMPARE(copy.label, QString("C"));
        QCOMPARE(copy.text, QString("base"));
        QCOMPARE(copy.aiModelId, QString("model-x"));
        QCOMPARE(copy.aspectRatioW, 3);
        QCOMPARE(copy.pictureVariants.value("ref1").rectCrop, QRectF(0.1, 0.1, 0.5, 0.5));
        QVERIFY(copy.enabled);
        QCOMPARE(box.activeVariantIndex(), 2);
    }

    void prompt_and_ratio_go_to_all_tabs()
    {
        PromptBox box(nullptr, true);
        box.setActiveVariantRatio(4, 3);
        box.addVariant();
        box.setActiveVariantRatio(4, 3);
        box.setPromptText("shared");
        QSignalSpy params(&box, &PromptBox::activeVariantGenParamsChanged);
        QSignalSpy changed(&box, &PromptBox::variantsChanged);
        runTabMenu(box, 1, "Use aspect ratio in all tabs");
        QCOMPARE(params.count() + changed.count(), 0); // all tabs already share it

        // A now has 1:1 while B, the active tab, still has 4:3, so the same menu entry has
        // something to change this time.
        box.setVariantModelAndRatio(0, QString(), QString(), 1, 1);
        runTabMenu(box, 0, "Use aspect ratio in all tabs");
        QCOMPARE(box.variants().at(1).aspectRatioW, 1);
        // The spies have counted since before the first menu call, so setting the ratio of A and
        // spreading it to B may send each signal only once in total.
        QCOMPARE(params.count(), 1);
        QCOMPARE(changed.count(), 1);

        runTabMenu(box, 1, "Use prompt in all tabs");
        QCOMPARE(box.variants().at(0).text, QString("shared"));
        // A was not active when it received the text; opening it shows that the editor loads what
        // was stored.
        box.setActiveVariant(0);
        QCOMPARE(box.promptText(), QString("shared"));
    }

    void typing_reaches_the_variant_before_listeners()
    {
        PromptBox box(nullptr, true);
        box.addVariant();
        QStringList seen;
        // The slot reads the active variant while the signal is being delivered, so both halves
        // match only if the box stored the text before it sent the signal.
        connect(&box, &PromptBox::promptTextChanged, this,
                [&](const QString& text) { seen << box.variants().at(box.activeVariantIndex()).text + "|" + text; });
        box.show();
        QTest::keyClicks(box.editor(), "hi");
        QCOMPARE(seen.last(), QString("hi|hi"));
        QVERIFY(box.variants().at(0).text.isEmpty());

        QSignalSpy about(&box, &PromptBox::variantAboutToChange);
        QSignalSpy changed(&box, &PromptBox::variantChanged);
        qobject_cast<QPushButton*>(box.tabButtons().at(1))->click(); // the active tab again
        QCOMPARE(about.count() + changed.count(), 0);
        // A checkable button can switch itself off when clicked, so the box has to keep the active
        // tab checked.
        QVERIFY(qobject_cast<QPushButton*>(box.tabButtons().at(1))->isChecked());
        qobject_cast<QPushButton*>(box.tabButtons().at(0))->click();
        QCOMPARE(changed.count(), 1);
        // The arguments are the new index, then the old one.
        QCOMPARE(changed.first(), (QVariantList{0, 1}));
        QCOMPARE(box.variants().at(1).text, QString("hi"));
    }

    void set_variants_relabels_and_never_leaves_the_box_empty()
    {
        PromptBox box(nullptr, true);
        vel::PromptVariant first;
        first.label = "Q";
        first.text = "front";
        vel::PromptVariant second;
        second.label = "Z";
        // The labels Q and Z are replaced by the ones that belong to the positions, and the editor
        // shows the text of the first tab.
        box.setVariants({first, second});
        QCOMPARE(labels(box), (QStringList{"A", "B"}));
        QCOMPARE(box.promptText(), QString("front"));
        // An empty list still leaves one enabled tab, so code that reads variants().first() always
        // finds one.
        box.setVariants({});
        QCOMPARE(labels(box), QStringList{"A"});
        QVERIFY(box.variants().first().enabled);
    }

    void action_buttons_without_a_factory()
    {
        PromptBox box(nullptr, true);
        QSignalSpy history(&box, &PromptBox::menuButtonClicked);
        QSignalSpy plus(&box, &PromptBox::plusButtonClicked);
        box.actionButton(PromptBox::ActionButton::Plus)->click();
        QCOMPARE(plus.count(), 1);
        // Without a factory the box makes its own buttons, with plain text such as "<" for Back.
        QCOMPARE(box.actionButton(PromptBox::ActionButton::Back)->text(), QString("<"));
        QCOMPARE(box.actionButton(PromptBox::ActionButton::Menu)->toolTip(), QString("Prompt history"));
        box.setActionButtonState(PromptBox::ActionButton::Back, PromptBox::ActionButtonState::Inactive);
        // An inactive button is marked by a graphics effect, which going back to Active removes.
        QVERIFY(box.actionButton(PromptBox::ActionButton::Back)->graphicsEffect());
        box.setActionButtonState(PromptBox::ActionButton::Back, PromptBox::ActionButtonState::Active);
        QVERIFY(!box.actionButton(PromptBox::ActionButton::Back)->graphicsEffect());

        // A factory may leave buttons out.
        PromptBox sparse(nullptr, true, [](PromptBox::ActionButton kind) -> QAbstractButton* {
            return kind == PromptBox::ActionButton::Menu ? new QPushButton("h") : nullptr;
        });
        QVERIFY(!sparse.actionButton(PromptBox::ActionButton::Plus));
        // The factory returned null for Plus. Setting the state of a button that does not exist
        // must do nothing, so callers need no check of their own.
        sparse.setActionButtonState(PromptBox::ActionButton::Plus, PromptBox::ActionButtonState::Inactive);
        // This spy has watched the first box from the start: neither the plus click nor the
        // changes of state may count as a click on the menu button.
        QVERIFY(history.isEmpty());
    }

    void popup_rows_show_two_lines_data()
    {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "a cat" << "a cat";
        QTest::newRow("three lines") << "first\nsecond\nthird" << "first\nsecond…";
        // Dropping a blank line alone adds no ellipsis; it appears only when text is left out.
        QTest::newRow("blank lines dropped") << "first\n\nsecond" << "first\nsecond";
        // Text made of breaks alone has no line left to show and comes back unchanged.
        QTest::newRow("nothing but breaks") << "\n\n" << "\n\n";
    }
    void popup_rows_show_two_lines()
    {
        QFETCH(QString, full);
        QFETCH(QString, shown);
        const QFontMetrics metrics(QFont("FreeSans", 12));
        // 400 pixels are more than these short rows need, so only the rule about lines takes
        // effect.
        QCOMPARE(vel::popupRowText(full, metrics, 400), shown);
    }

    void long_popup_rows_are_cut_at_a_word_with_an_ellipsis()
    {
        const QFontMetrics metrics(QFont("FreeSans", 12));
        const QString words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron";
        // The width fits exactly three words, so the first line has to break before "delta", and
        // the second line takes what fits of the rest.
        const int width = metrics.horizontalAdvance("alpha beta gamma");
        const QString shown = vel::popupRowText(words, metrics, width);
        const QStringList lines = shown.split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("alpha beta gamma"));
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
        // Without its last character, the ellipsis, the second line must be an unbroken piece of
        // the source. The width is also measured without it, so the ellipsis itself may go past
        // the limit.
        QVERIFY(words.contains(lines[1].chopped(1)));
        QVERIFY(metrics.horizontalAdvance(lines[1].chopped(1)) <= width);
    }

    void history_rows_are_fitted_and_removed_by_seed()
    {
        PromptBox box(nullptr, true);
        box.resize(400, 80);
        box.show();
        QList<QPushButton*> rows;
        for (const char* seed : {"s1", "s2", "s3"}) {
            auto* row = new QHBoxLayout;
            auto* button = new QPushButton;
            row->addWidget(button);
            box.promptField()->add_layout(row, false);
            // The seed is the key of a row: it is stored as a property of the button, and
            // removePopupButtons finds the rows by it.
            box.configurePopupButton(button, "line one\nline two\nline three", seed);
            rows << button;
        }
        QCOMPARE(rows[0]->property("seed").toString(), QString("s1"));
        QVERIFY(rows[0]->text().endsWith(QChar(0x2026)));
        const QFontMetrics metrics = rows[0]->fontMetrics();
        // With a font height and a line spacing of 15 pixels, for example, this is 15 + 30 + 2 =
        // 47.
        QCOMPARE(rows[0]->height(), metrics.lineSpacing() + 2 * metrics.height() + 2);

        box.removePopupButtons({"s1", "s3"});
        // Counting the items of the layout shows that the row layouts were removed too, not just
        // their buttons.
        QCOMPARE(box.promptField()->container_layout->count(), 1);
        QCOMPARE(box.promptField()->get_buttons(), QList<QPushButton*>{rows[1]});
    }

    void the_history_button_closes_the_open_popup()
    {
        PromptBox box(nullptr, true);
        box.resize(400, 80);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::qWait(150); // a popup hidden moments ago counts as just closed, and a new one starts hidden
        auto* history = box.actionButton(PromptBox::ActionButton::Menu);
        QTest::mouseClick(history, Qt::LeftButton);
        QVERIFY(box.promptField()->is_popup_visible());
        // With the popup open the same button must close it and not open it again.
        QTest::mouseClick(history, Qt::LeftButton);
        QVERIFY(!box.promptField()->is_popup_visible());
        // This waits until the popup no longer counts as just closed, or the next click would not
        // show it.
        QTest::qWait(150);
        QTest::mouseClick(history, Qt::LeftButton);
        QVERIFY(box.promptField()->is_popup_visible());
        // Closes the popup while its box still exists, so that none is left open for the next
        // test.
        box.promptField()->hidePopup();
    }

    void the_editor_fills_the_field_beside_the_buttons()
    {
        PromptBox box(nullptr, true);
        box.resize(500, 90);
        box.show();
        const QWidget* buttons = box.findChild<QWidget*>("promptButtonContainer");
        const QWidget* field = box.promptField();
        // The editor ends exactly where the buttons begin. With a field 500 wide and buttons 80
        // wide it starts at 2, is 416 wide and ends at 418, which is also 500 - 80 - 2, the x of
        // the buttons.
        QCOMPARE(box.editor()->geometry(), QRect(2, 2, field->width() - buttons->width() - 4, field->height() - 5));
        QCOMPARE(buttons->x(), field->width() - buttons->width() - 2);
        box.setActionButtonsVisible(false);
        // Hidden buttons give up their room, so the editor now takes the width of the field less
        // 2.
        QCOMPARE(box.editor()->width(), field->width() - 2);
        const QWidget* tabs = box.findChild<QWidget*>("variantTabContainer");
        QCOMPARE(tabs->size(), QSize(50 + 40, 20));
        // The "+" button starts at 60 and is 30 wide, so it ends at 90, flush with the container's
        // width of 50 + 40.
        QCOMPARE(box.tabButtons().at(1)->geometry(), QRect(60, 0, 30, 20));
    }
};

BL_TEST_MAIN(test_prompt_box)
#include "test_prompt_box.moc"
