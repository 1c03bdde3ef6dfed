/*
 * Checks TaggableTextEdit, a text field that marks names after "@" as tags, offers known names in
 * a menu and keeps its text within a maximum length. Tags exist as character formatting, so the
 * tests read them from the document's fragments while the plain text stays as typed. Text comes in
 * through setPlainText, key events, pasting or a menu choice, and the limit has to hold on these
 * ways in. The menu opens from the event loop, so tests that type have to let events run before
 * they look at it.
 */
#include "bl_test_main.h"

#include "prompt_ui/TaggableTextEdit.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextBlock>

using vel::TaggableTextEdit;

namespace {

using Spans = QList<QPair<int, int>>;

// The runs of tag-formatted characters as (start, length).
Spans tagSpans(const TaggableTextEdit& edit)
{
    // Positions count from the start of the document and a line break takes one place: in "@ref1
    // x\n@ref10" the second tag starts at 8. Neighbouring characters with the same format form one
    // fragment.
    Spans spans;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() == TaggableTextEdit::TagObjectType)
                spans.append({fragment.position(), fragment.length()});
        }
    return spans;
}

// Reaches the paste and drop entry point without the system clipboard.
struct PastingEdit : TaggableTextEdit
{
    // insertFromMimeData is protected in QTextEdit, which is why a derived struct is needed to
    // call it.
    void paste(const QString& text)
    {
        QMimeData data;
        data.setText(text);
        insertFromMimeData(&data);
    }
};

// Types as a user does: each key goes to the window (and so to an open menu) and the event
// loop runs before the next one, unless `fast`.
void typeIntoWindow(QWidget& widget, const QString& text, bool fast = false)
{
    // The keys go through the window's native handle, so the widget must have been shown first.
    // toLatin1 limits the text to characters of that set.
    for (const QChar c : text) {
        QTest::keyClick(widget.window()->windowHandle(), c.toLatin1());
        if (!fast)
            QCoreApplication::processEvents();
    }
}

QStringList shownEntries(const QMenu* menu)
{
    QStringList names;
    // Filtering hides entries and keeps the actions in the menu, so visibility has to be tested.
    for (const QAction* action : menu->actions())
        if (action->isVisible())
            names << action->text();
    return names;
}

bool hasLoneSurrogate(const QString& text)
{
    // A high surrogate directly followed by a low one is a whole character and is skipped as a
    // pair. A surrogate met in any other place has lost its partner.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return true;
    }
    return false;
}

} // namespace

class test_taggable_text_edit : public QObject
{
    Q_OBJECT

private slots:
    void tags_are_marked_where_a_name_stands_alone_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Spans>("tags");
        const int references = int(vel::HighlightMode::References);
        // Both "ref1" and "ref10" are known; matching the shorter one would give a span of 5 and
        // leave the 0 outside.
        QTest::newRow("longer name wins") << references << "@ref10" << Spans{{0, 6}};
        QTest::newRow("letter after") << references << "@ref1x" << Spans{};
        QTest::newRow("letter before") << references << "a@ref1" << Spans{};
        QTest::newRow("brackets") << references << "(@ref1)" << Spans{{1, 5}};
        // An underscore ends a known name, unlike a letter or digit, so the tag covers "@ref1" and
        // stops before it.
        QTest::newRow("underscore after") << references << "@ref1_" << Spans{{0, 5}};
        QTest::newRow("unknown name") << references << "@ref2 and @me" << Spans{};
        QTest::newRow("two tags, two lines") << references << "@ref1 x\n@ref10" << Spans{{0, 5}, {8, 6}};
        // Pattern mode needs no list of names: "@any_1" is marked with its underscore, but "@no"
        // is not, because a letter stands before it.
        QTest::newRow("pattern mode") << int(vel::HighlightMode::Pattern) << "a @any_1 b@no" << Spans{{2, 6}};
    }
    void tags_are_marked_where_a_name_stands_alone()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(Spans, tags);
        TaggableTextEdit edit;
        edit.setHighlightMode(vel::HighlightMode(mode));
        edit.setReferences({"ref1", "ref10"});
        edit.setPlainText(text);
        QCOMPARE(tagSpans(edit), tags);
        // Marking must change the formatting alone and neither add nor replace characters.
        QCOMPARE(edit.toPlainText(), text);
    }

    void new_reference_names_rescan_the_text()
    {
        TaggableTextEdit edit;
        edit.setHighlightMode(vel::HighlightMode::References);
        edit.setPlainText("see @ref3");
        QVERIFY(tagSpans(edit).isEmpty());
        // The text was set while no names were known, so the tag can only appear if this call
        // scans the existing text again.
        edit.setReferences({"ref3"});
        QCOMPARE(tagSpans(edit), (Spans{{4, 5}}));
    }

    void at_sign_opens_the_menu_only_after_a_blank_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("opens");
        QTest::newRow("start") << "" << true;
        QTest::newRow("after space") << "word " << true;
        QTest::newRow("after line break") << "word\n" << true;
        QTest::newRow("after letter") << "word" << false;
        QTest::newRow("after digit") << "7" << false;
        QTest::newRow("after bracket") << "(" << false;
    }
    void at_sign_opens_the_menu_only_after_a_blank()
    {
        QFETCH(QString, before);
        QFETCH(bool, opens);
        TaggableTextEdit edit;
        edit.setReferences({"ref1"});
        edit.show();
        edit.setPlainText(before);
        edit.moveCursor(QTextCursor::End);
        QTest::keyClick(&edit, '@');
        // The menu is not open yet when keyClick returns; it needs a turn of the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(edit.referenceMenu()->isVisible(), opens);
        // The "@" goes into the text whether or not the menu opens.
        QCOMPARE(edit.toPlainText(), before + "@");
        edit.referenceMenu()->hide();
    }

    void menu_choice_completes_the_tag_with_one_blank()
    {
        TaggableTextEdit edit;
        edit.setHighlightMode(vel::HighlightMode::References);
        edit.setReferences({"ref1", "ref2"});
        edit.show();
        QTest::keyClicks(&edit, "hello @");
        QCoreApplication::processEvents();
        QMenu* menu = edit.referenceMenu();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 2);
        // The whole of "@ref2 " has to end up behind "hello ", with the "@" already typed not
        // doubled. That makes 12 characters; the tag covers 5 of them and leaves out the blank.
        menu->actions().at(1)->trigger();
        QCOMPARE(edit.toPlainText(), QString("hello @ref2 "));
        QCOMPARE(edit.textCursor().position(), 12);
        QCOMPARE(tagSpans(edit), (Spans{{6, 5}}));
        // Triggering an action from code does not close its menu, so it is hidden by hand before
        // the next part.
        menu->hide();

        // The first letters of a name typed after "@" are completed the same way.
        edit.setPlainText("go @re");
        edit.moveCursor(QTextCursor::End);
        // The typed "@re" is replaced and not continued, which gives "go @ref1 " with the cursor
        // at its end, 9.
        edit.insertReference("ref1");
        QCOMPARE(edit.toPlainText(), QString("go @ref1 "));
        QCOMPARE(edit.textCursor().position(), 9);
    }

    void choosing_a_name_on_a_tag_replaces_only_that_tag()
    {
        TaggableTextEdit edit;
        edit.setHighlightMode(vel::HighlightMode::References);
        edit.setReferences({"ref1", "ref2"});
        edit.setPlainText("a @ref1 b @ref1");
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(5); // inside the first tag
        edit.setTextCursor(cursor);
        edit.insertReference("ref2");
        // The tag spans positions 2 to 6, and the cursor at 5 selects it as a whole. The blank
        // added after the name meets the one already there, so two blanks follow; the second
        // "@ref1" is untouched.
        QCOMPARE(edit.toPlainText(), QString("a @ref2  b @ref1"));
    }

    void the_maximum_length_holds_for_typing_and_pasting()
    {
        PastingEdit edit;
        edit.setMaxLength(3000);
        edit.show();
        edit.setPlainText(QString(2998, 'a'));
        edit.moveCursor(QTextCursor::End);
        // Room for two characters is left, so "bc" goes in and the rest of the paste is dropped
        // instead of the paste being refused.
        edit.paste("bcdefg");
        QCOMPARE(edit.toPlainText().size(), 3000);
        QVERIFY(edit.toPlainText().endsWith("abc"));

        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.toPlainText().size(), 3000);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.toPlainText().size(), 2999);
        // The backspace freed one place, which "x" takes; "y" and "z" are ignored.
        QTest::keyClicks(&edit, "xyz");
        QVERIFY(edit.toPlainText().endsWith("abx"));

        // A selection counts as freed room.
        edit.selectAll();
        // The full 3000 characters are selected and will be replaced, so the paste has to be
        // measured against an empty text.
        edit.paste("short");
        QCOMPARE(edit.toPlainText(), QString("short"));

        // Lowering the limit cuts the text already present.
        edit.setMaxLength(3);
        QCOMPARE(edit.toPlainText(), QString("sho"));
    }

    // The limit counts UTF-16 units but never cuts a character: not a surrogate pair, not a
    // letter from its accent.
    void the_maximum_length_cuts_between_characters_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString cat = QString::fromUcs4(U"\U0001F408"); // two UTF-16 units
        const QString accented = QStringLiteral("e\u0301");  // e and a combining acute
        // "abcd" and the cat make 6 units against a limit of 5. A cut at 5 would leave half a
        // surrogate pair, so the result has 4.
        QTest::newRow("set text") << "set" << "" << "abcd" + cat << "abcd";
        // A cut at 5 would keep the "e" and lose its accent, so both go.
        QTest::newRow("set text, combining mark") << "set" << "" << "abcd" + accented << "abcd";
        // Two units are free: "d" takes one and the cat does not fit in the other.
        QTest::newRow("paste") << "paste" << "abc" << "d" + cat << "abcd";
        QTest::newRow("type") << "type" << "abcd" << cat << "abcd";
        QTest::newRow("lower the limit") << "limit" << "abcd" + cat + "x" << "" << "abcd";
    }
    void the_maximum_length_cuts_between_characters()
    {
        QFETCH(QString, how);
        QFETCH(QString, present);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        PastingEdit edit;
        // The limit case starts with 0, which sets no limit, so that its 7 units go in whole and
        // the later call has something to cut.
        edit.setMaxLength(how == "limit" ? 0 : 5);
        edit.setPlainText(present);
        edit.moveCursor(QTextCursor::End);
        if (how == "set") {
            edit.setPlainText(input);
        } else if (how == "paste") {
            edit.paste(input);
        } else if (how == "type") {
            // QTest::keyClick sends single Latin characters, so a key event carrying both units of
            // the pair is built by hand. sendEvent handles it before returning, so it may live on
            // the stack.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, input);
            QApplication::sendEvent(&edit, &key);
        } else {
            edit.setMaxLength(5);
        }
        QCOMPARE(edit.toPlainText(), expected);
        QVERIFY(!hasLoneSurrogate(edit.toPlainText()));
    }

    // Typing on after "@" goes into the prompt while the menu shows the names that fit,
    // whether the menu opened before the next key or only after a fast typist's letters.
    void typing_a_tag_with_the_menu_open_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::newRow("key by key") << false;
        QTest::newRow("faster than the menu") << true;
    }
    void typing_a_tag_with_the_menu_open()
    {
        QFETCH(bool, fast);
        TaggableTextEdit edit;
        edit.setHighlightMode(vel::HighlightMode::References);
        edit.setReferences({"ref1", "ref10", "other"});
        edit.show();
        // The keys are sent to the window, so it has to be active before typing starts.
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        QMenu* menu = edit.referenceMenu();

        // In the fast case "@re" is typed without a turn of the event loop in between, so the menu
        // opens when letters already follow the "@" and must take them into account.
        typeIntoWindow(edit, "in @", fast);
        typeIntoWindow(edit, "re", fast);
        QTRY_VERIFY(menu->isVisible());
        // The menu is open by now, and the letters still have to reach the text as well as narrow
        // the list: "ref1" and "ref10" fit "ref1", "other" does not.
        typeIntoWindow(edit, "f1");
        QCOMPARE(edit.toPlainText(), QString("in @ref1"));
        QVERIFY(menu->isVisible());
        QCOMPARE(shownEntries(menu), (QStringList{"ref1", "ref10"}));
        // The blank ends the name, so the menu closes; the tag typed by hand is marked just like a
        // chosen one.
        typeIntoWindow(edit, " x");
        QVERIFY(!menu->isVisible());
        QCOMPARE(edit.toPlainText(), QString("in @ref1 x"));
        QCOMPARE(tagSpans(edit), (Spans{{3, 5}}));

        // Return takes the first name that fits; Escape keeps what was typed.
        typeIntoWindow(edit, " @o");
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(shownEntries(menu), QStringList{"other"});
        // Return picks the entry instead of adding a line break, and the blank after the name
        // comes from the completion.
        QTest::keyClick(edit.windowHandle(), Qt::Key_Return);
        QCOMPARE(edit.toPlainText(), QString("in @ref1 x @other "));
        // The blank left by that completion lets this "@" open the menu at once.
        typeIntoWindow(edit, "@");
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(edit.windowHandle(), Qt::Key_Escape);
        QVERIFY(!menu->isVisible());
        QCOMPARE(edit.toPlainText(), QString("in @ref1 x @other @"));

        // A name that fits nothing closes the menu and stays as typed.
        typeIntoWindow(edit, " @");
        QTRY_VERIFY(menu->isVisible());
        typeIntoWindow(edit, "zz");
        // The first "z" already fits no name. Both letters still have to arrive in the text,
        // although the menu was open when typing began.
        QVERIFY(!menu->isVisible());
        QCOMPARE(edit.toPlainText(), QString("in @ref1 x @other @ @zz"));
    }

    void same_text_again_emits_nothing()
    {
        TaggableTextEdit edit;
        edit.setPlainText("once");
        // The spy starts after the first text is set, so only the later calls are counted.
        QSignalSpy changed(&edit, &TaggableTextEdit::plainTextChanged);
        edit.setPlainText("once");
        QCOMPARE(changed.count(), 0);
        edit.setPlainText("twice");
        // More than one signal is allowed for a change, but the last one has to carry the final
        // text.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(changed.last().at(0).toString(), QString("twice"));
    }
};

BL_TEST_MAIN(test_taggable_text_edit)
#include "test_taggable_text_edit.moc"
