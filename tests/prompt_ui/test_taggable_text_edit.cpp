#include "bl_test_main.h"

#include "TaggableTextEdit.h"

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
    void paste(const QString& text)
    {
        QMimeData data;
        data.setText(text);
        insertFromMimeData(&data);
    }
};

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
        QTest::newRow("longer name wins") << references << "@ref10" << Spans{{0, 6}};
        QTest::newRow("letter after") << references << "@ref1x" << Spans{};
        QTest::newRow("letter before") << references << "a@ref1" << Spans{};
        QTest::newRow("brackets") << references << "(@ref1)" << Spans{{1, 5}};
        QTest::newRow("underscore after") << references << "@ref1_" << Spans{{0, 5}};
        QTest::newRow("unknown name") << references << "@ref2 and @me" << Spans{};
        QTest::newRow("two tags, two lines") << references << "@ref1 x\n@ref10" << Spans{{0, 5}, {8, 6}};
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
        QCOMPARE(edit.toPlainText(), text);
    }

    void new_reference_names_rescan_the_text()
    {
        TaggableTextEdit edit;
        edit.setHighlightMode(vel::HighlightMode::References);
        edit.setPlainText("see @ref3");
        QVERIFY(tagSpans(edit).isEmpty());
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
        QCoreApplication::processEvents();
        QCOMPARE(edit.referenceMenu()->isVisible(), opens);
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
        menu->actions().at(1)->trigger();
        QCOMPARE(edit.toPlainText(), QString("hello @ref2 "));
        QCOMPARE(edit.textCursor().position(), 12);
        QCOMPARE(tagSpans(edit), (Spans{{6, 5}}));
        menu->hide();

        // The first letters of a name typed after "@" are completed the same way.
        edit.setPlainText("go @re");
        edit.moveCursor(QTextCursor::End);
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
        QCOMPARE(edit.toPlainText(), QString("a @ref2  b @ref1"));
    }

    void the_maximum_length_holds_for_typing_and_pasting()
    {
        PastingEdit edit;
        edit.setMaxLength(3000);
        edit.show();
        edit.setPlainText(QString(2998, 'a'));
        edit.moveCursor(QTextCursor::End);
        edit.paste("bcdefg");
        QCOMPARE(edit.toPlainText().size(), 3000);
        QVERIFY(edit.toPlainText().endsWith("abc"));

        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.toPlainText().size(), 3000);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.toPlainText().size(), 2999);
        QTest::keyClicks(&edit, "xyz");
        QVERIFY(edit.toPlainText().endsWith("abx"));

        // A selection counts as freed room.
        edit.selectAll();
        edit.paste("short");
        QCOMPARE(edit.toPlainText(), QString("short"));

        edit.setMaxLength(3);
        QCOMPARE(edit.toPlainText(), QString("sho"));
    }

    void same_text_again_emits_nothing()
    {
        TaggableTextEdit edit;
        edit.setPlainText("once");
        QSignalSpy changed(&edit, &TaggableTextEdit::plainTextChanged);
        edit.setPlainText("once");
        QCOMPARE(changed.count(), 0);
        edit.setPlainText("twice");
        QVERIFY(changed.count() >= 1);
        QCOMPARE(changed.last().at(0).toString(), QString("twice"));
    }
};

BL_TEST_MAIN(test_taggable_text_edit)
#include "test_taggable_text_edit.moc"
