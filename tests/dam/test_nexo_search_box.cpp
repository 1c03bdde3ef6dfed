/*
 * Checks a search box built around a QLineEdit: keys and the clear button have to end in
 * search_requested or cleared, while text set through show_text() must not report a clear. The
 * tests send key and mouse events to the inner widgets, so the box's own signal handling is
 * exercised, and spies count what comes out. No store is involved.
 */
#include "dam/nexo_search_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class test_nexo_search_box : public QObject
{
    Q_OBJECT
private slots:
    void return_on_empty_requests_search_not_clear();
    void typing_away_last_character_clears();
    void show_text_is_quiet_and_keeps_selection();
    void clear_button_follows_text();
    void help_lines_are_trimmed_data();
    void help_lines_are_trimmed();

private:
    // The field belongs to the box, so the pointer is good only while that box lives.
    static QLineEdit* field_of(nexo_search_box& box) { return box.findChild<QLineEdit*>(); }
};

void test_nexo_search_box::return_on_empty_requests_search_not_clear()
{
    nexo_search_box box(20);
    QSignalSpy search(&box, &nexo_search_box::search_requested);
    QSignalSpy cleared(&box, &nexo_search_box::cleared);
    QTest::keyClick(field_of(box), Qt::Key_Return);
    QCOMPARE(search.size(), 1);
    QCOMPARE(search.at(0).at(0).toString(), QString());
    QCOMPARE(cleared.size(), 0);

    QTest::keyClicks(field_of(box), QStringLiteral("cat"));
    // Key_Enter is the keypad key; it has to search just as Key_Return does.
    QTest::keyClick(field_of(box), Qt::Key_Enter);
    QCOMPARE(search.size(), 2);
    QCOMPARE(search.at(1).at(0).toString(), QStringLiteral("cat"));
}

void test_nexo_search_box::typing_away_last_character_clears()
{
    nexo_search_box box(20);
    QSignalSpy cleared(&box, &nexo_search_box::cleared);
    QTest::keyClicks(field_of(box), QStringLiteral("ab"));
    // Leaves "a", which is not yet empty, so nothing is reported. The second Backspace goes from
    // "a" to nothing and counts once.
    QTest::keyClick(field_of(box), Qt::Key_Backspace);
    QCOMPARE(cleared.size(), 0);
    QTest::keyClick(field_of(box), Qt::Key_Backspace);
    QCOMPARE(cleared.size(), 1);

    box.show_text(QStringLiteral("dog"));
    box.show_text(QString());
    QCOMPARE(cleared.size(), 1);
}

void test_nexo_search_box::show_text_is_quiet_and_keeps_selection()
{
    nexo_search_box box(20);
    QLineEdit* field = field_of(box);
    box.show_text(QStringLiteral("kitten"));
    // Start 1 and length 3 in "kitten" select "itt". Setting a line edit's text drops its
    // selection, so showing the same text again has to leave the field alone.
    field->setSelection(1, 3);
    QSignalSpy changed(field, &QLineEdit::textChanged);
    box.show_text(QStringLiteral("kitten"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(field->selectionStart(), 1);
    QCOMPARE(field->selectedText(), QStringLiteral("itt"));
}

void test_nexo_search_box::clear_button_follows_text()
{
    nexo_search_box box(28);
    box.show();
    QLineEdit* field = field_of(box);
    QCOMPARE(field->height(), 28);
    QToolButton* clear = nullptr;
    // A line edit can hold several tool buttons, so the clear button is picked out by its style
    // sheet.
    for (QToolButton* b : field->findChildren<QToolButton*>())
        if (b->styleSheet().contains(QStringLiteral("transparent")))
            clear = b;
    QVERIFY(clear);
    QVERIFY(!clear->isVisible());
    QTest::keyClicks(field, QStringLiteral("x"));
    QVERIFY(clear->isVisible());

    QSignalSpy cleared(&box, &nexo_search_box::cleared);
    // The click also empties the field, yet the two together must give exactly one cleared.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QCOMPARE(cleared.size(), 1);
    QVERIFY(!clear->isVisible());

    box.show_text(QStringLiteral("y"));
    QVERIFY(clear->isVisible());
    box.show_text(QString());
    QVERIFY(!clear->isVisible());
}

void test_nexo_search_box::help_lines_are_trimmed_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("tooltip");
    // Three lines go in and three come out: each is trimmed on its own, and the blank one in the
    // middle stays as a gap.
    QTest::newRow("padded lines") << QStringLiteral("  Words  \n\n\tname:cat ") << QStringLiteral("Words\n\nname:cat");
    QTest::newRow("empty") << QString() << QString();
}

void test_nexo_search_box::help_lines_are_trimmed()
{
    QFETCH(QString, help);
    QFETCH(QString, tooltip);
    nexo_search_box box(20);
    box.set_help(help);
    QCOMPARE(field_of(box)->toolTip(), tooltip);
}

QTEST_MAIN(test_nexo_search_box)
#include "test_nexo_search_box.moc"
