/*
 * Tests the category name dialog from the outside: it types into the line edit, reads the error
 * and counter labels and presses OK. The helpers find these widgets by type and a visible trait.
 * Validation is checked both in the labels and in whether OK accepts.
 */
#include "bl_test_main.h"

#include "prompt_ui/DialogEditCategory.h"

#include "vel/ui/button_round_quillon.h"

#include <QLabel>
#include <QLineEdit>

namespace {

QLineEdit* field(DialogEditCategory& d)
{
    return d.findChild<QLineEdit*>();
}

// The error label is the one that is word-wrapped.
QLabel* errorLabel(DialogEditCategory& d)
{
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->wordWrap())
            return l;
    return nullptr;
}

QLabel* counter(DialogEditCategory& d)
{
    // The counter is known by its right alignment, so another right-aligned label found earlier
    // would be picked instead.
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->alignment() & Qt::AlignRight)
            return l;
    return nullptr;
}

void clickOk(DialogEditCategory& d)
{
    for (auto* b : d.findChildren<button_round_quillon*>())
        if (b->text() == "OK")
            b->click();
}

} // namespace

class test_dialog_edit_category : public QObject
{
    Q_OBJECT
private slots:
    void emptyInitialNameIsAnErrorAtOnce()
    {
        DialogEditCategory d({"Pets"}, "");
        QVERIFY(!errorLabel(d)->isHidden());
        QCOMPARE(errorLabel(d)->text(), QString("Category name cannot be empty."));
        QVERIFY(field(d)->styleSheet().contains("border: 1px solid"));
        clickOk(d);
        // Rejected is also the result of a dialog that is still open, so this shows that OK did
        // not accept, not that the dialog closed.
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void validation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("count");
        QTest::newRow("other case is new") << "pets" << "" << "4/40";
        QTest::newRow("taken") << "Pets" << "A category with this name already exists." << "4/40";
        // Blanks are ignored in the comparison but counted by the counter: 2 + 4 + 1 = 7.
        QTest::newRow("taken with blanks") << "  Pets " << "A category with this name already exists." << "7/40";
        // The initial name is in the category list too, yet typing it back is no error.
        QTest::newRow("initial name back") << " Birds " << "" << "7/40";
        QTest::newRow("blank") << "   " << "Category name cannot be empty." << "3/40";
    }
    void validation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, count);
        DialogEditCategory d({"Pets", "Birds"}, "Birds");
        // Starting from a taken name puts an error on show, which a valid name must then clear.
        field(d)->setText("Pets");
        field(d)->setText(typed);
        QCOMPARE(counter(d)->text(), count);
        QCOMPARE(errorLabel(d)->isHidden(), error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(errorLabel(d)->text(), error);
        clickOk(d);
        QCOMPARE(d.result() == QDialog::Accepted, error.isEmpty());
        QCOMPARE(d.categoryName(), typed.trimmed());
    }

    void fortyCharactersAtMost()
    {
        DialogEditCategory d({}, "x");
        // 45 characters run past the limit whether or not the initial x is replaced.
        QTest::keyClicks(field(d), QString(45, 'a'));
        QCOMPARE(field(d)->text().size(), 40);
        QCOMPARE(counter(d)->text(), QString("40/40"));
    }
};

BL_TEST_MAIN(test_dialog_edit_category)
#include "test_dialog_edit_category.moc"
