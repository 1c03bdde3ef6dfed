/*
 * Drives the prompt dialog through its accessors and checks that its parts stay in step: the name
 * derived from the text, the category chooser and the field for a new category, the model and
 * ratio editors of the active tab, and the reference thumbnails. Each test builds its own dialogs,
 * so no state passes from one to the next. The shared model and ratio lists contain a blank name
 * and ratios without positive parts, and the tests check what the dialog makes of them.
 */
#include "bl_test_main.h"

#include "prompt_ui/AnimatedPlusButton.h"
#include "prompt_ui/DialogEditPrompt.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/RefPreviewThumbLabel.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/native_button_combobox.h"

#include <QBuffer>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using vel::PromptVariant;

namespace {

QList<DialogEditPrompt::ModelOption> models()
{
    // The second name is blank, so the dialog has to show the id m-2 in its place.
    return {{"m-1", "Painter"}, {"m-2", " "}};
}

QList<DialogEditPrompt::AspectRatioOption> ratios()
{
    // Only 16:9 and 1:1 may reach the ratio list; a pair with a zero or negative part is dropped.
    return {{16, 9}, {0, 0}, {1, 1}, {-1, 2}};
}

QStringList entryTexts(vel::native_button_combobox* combo)
{
    QStringList out;
    for (QPushButton* b : combo->get_buttons())
        out << b->text();
    return out;
}

void click(DialogEditPrompt& d, const QString& text)
{
    // A text that matches no button clicks nothing and reports nothing, so the checks after the
    // call must show the effect.
    for (auto* b : d.findChildren<button_round_quillon*>())
        if (b->text() == text)
            b->click();
}

PromptVariant variant(const QString& label, const QString& text, const QString& model = {}, int w = 0, int h = 0)
{
    PromptVariant v;
    v.label = label;
    v.text = text;
    v.aiModelId = model;
    v.aspectRatioW = w;
    v.aspectRatioH = h;
    return v;
}

QString pngBase64()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

double opacityOf(QWidget* w)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    // -1 stands for a widget without an opacity effect, so a missing effect cannot pass for 0.35
    // or 1.0.
    return effect ? effect->opacity() : -1.0;
}

} // namespace

class test_dialog_edit_prompt : public QObject
{
    Q_OBJECT
private slots:
    void nameFollowsTheTextUntilTyped()
    {
        DialogEditPrompt d({"Pets"}, "Pets", false, models(), ratios());
        const QString text = "A cat\non a   sunny\r\nwindow sill, painted in warm soft light";
        d.promptBox()->setPromptText(text);
        // Line breaks and runs of blanks become one blank each, and the result is cut to 40
        // characters, which here happens to end after a whole word.
        QCOMPARE(d.promptName(), QString("A cat on a sunny window sill, painted in"));
        QCOMPARE(d.promptName().size(), 40);
        // A name set in the field wins over later changes of the text. Clearing the field hands
        // the name back to the prompt text, which the change to "Fresh" and then to an empty text
        // shows.
        d.nameField()->setText("Mine");
        d.promptBox()->setPromptText("Something else");
        QCOMPARE(d.promptName(), QString("Mine"));
        d.nameField()->clear();
        d.promptBox()->setPromptText("Fresh");
        QCOMPARE(d.promptName(), QString("Fresh"));
        d.promptBox()->setPromptText("");
        QCOMPARE(d.promptName(), QString());
    }

    void okCheck_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("firstTab");
        QTest::addColumn<QString>("activeTab");
        QTest::addColumn<QString>("error");
        QTest::newRow("no category, no text") << QStringList() << "" << "" << "Please fill in all required fields: Category, Prompt";
        // The active tab has text, but the first tab decides, so the prompt still counts as
        // missing.
        QTest::newRow("first tab empty") << QStringList{"Pets"} << "" << "active text" << "Please fill in all required fields: Prompt";
        QTest::newRow("complete") << QStringList{"Pets"} << "first" << "" << "";
    }
    void okCheck()
    {
        QFETCH(QStringList, categories);
        QFETCH(QString, firstTab);
        QFETCH(QString, activeTab);
        QFETCH(QString, error);
        DialogEditPrompt d(categories, "", false, models(), ratios());
        d.setVariants({variant("A", firstTab), variant("B", activeTab)});
        // With B active, the active text and the first tab's text differ. In the "complete" row B
        // is empty and OK must accept all the same.
        d.setActiveVariantIndex(1);
        d.setPromptName("Name");
        click(d, "OK");
        QCOMPARE(d.result() == QDialog::Accepted, error.isEmpty());
        QCOMPARE(d.errorLabel()->isHidden(), error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(d.errorLabel()->text(), error);
        // What the callers save with: present exactly when OK accepts.
        QCOMPARE(d.savedPromptText(), error.isEmpty() ? firstTab : QString());
    }

    void categoryChoices()
    {
        DialogEditPrompt none({}, "", false, models(), ratios());
        QCOMPARE(none.categoryChooser()->caption, QString("Select Category"));
        // The caption is only a request to choose and must not be returned as a category.
        QCOMPARE(none.categoryName(), QString());

        DialogEditPrompt d({"Pets", "Birds"}, "Birds", false, models(), ratios());
        QCOMPARE(d.categoryName(), QString("Birds"));
        d.setCategoryName("Pets");
        QCOMPARE(d.categoryName(), QString("Pets"));
        QVERIFY(!d.isNewCategoryMode());
        // A name that is not in the list opens the field for a new category, and the plus button
        // then serves as cancel.
        d.setCategoryName("Fish tank");
        QVERIFY(d.isNewCategoryMode());
        QVERIFY(d.plusButton()->isCancelState());
        QCOMPARE(d.newCategoryField()->text(), QString("Fish tank"));
        QCOMPARE(d.categoryCounter()->text(), QString("9/40"));
        QCOMPARE(d.categoryName(), QString("Fish tank"));
        // Leaving this mode drops "Fish tank" and brings back Pets, the last choice from the list,
        // not Birds from the constructor.
        d.onToggleButtonClicked();
        QVERIFY(!d.isNewCategoryMode());
        QCOMPARE(d.categoryName(), QString("Pets"));
        QCOMPARE(d.categoryCounter()->text(), QString());
    }

    void metadataEditorsFollowTheTab()
    {
        DialogEditPrompt d({"Pets"}, "", false, models(), ratios());
        // Entry 0 means "no value" in both lists, so the real entries start at index 1.
        QCOMPARE(entryTexts(d.modelEditor()), (QStringList{"Not saved", "Painter", "m-2"}));
        QCOMPARE(entryTexts(d.ratioEditor()), (QStringList{"Not saved", "16:9", "1:1"}));
        d.setVariants({variant("A", "a", "m-1", 16, 9), variant("B", "b", "m-2")});
        QCOMPARE(d.modelEditor()->caption, QString("Painter"));
        QCOMPARE(d.ratioEditor()->caption, QString("16:9"));
        d.setActiveVariantIndex(1);
        QCOMPARE(d.modelEditor()->caption, QString("m-2"));
        // B was made without a ratio, and its 0 by 0 is shown as "Not saved".
        QCOMPARE(d.ratioEditor()->caption, QString("Not saved"));

        // Choosing writes into the active tab only.
        d.ratioEditor()->get_buttons().at(2)->click();
        // The entry clicked, index 2, is 1:1, so B gets a width of 1 while A keeps 16.
        const QList<PromptVariant> all = d.getAllVariants();
        QCOMPARE(all.at(1).aspectRatioW, 1);
        QCOMPARE(all.at(0).aspectRatioW, 16);
        QCOMPARE(d.aspectRatioLabel(0, 5), QString());
        // The id is trimmed before it is looked up, and an id with a blank name is returned
        // itself.
        QCOMPARE(d.displayNameForModelId(" m-1 "), QString("Painter"));
        QCOMPARE(d.displayNameForModelId("m-2"), QString("m-2"));
    }

    void thumbnailsToggleOnlyWhenIncluded()
    {
        DialogEditPrompt d({"Pets"}, "", false, models(), ratios());
        d.setVariants({variant("A", "a"), variant("B", "b")});
        vel::SnippetPictureMap pictures;
        pictures["ref1"].base64image = pngBase64();
        // This text cannot be decoded as a picture, so the thumbnail of ref2 shows an ellipsis
        // instead of a pixmap.
        pictures["ref2"].base64image = "not a picture";
        d.setReferencePicturesForPreview(pictures);
        RefPreviewThumbLabel* one = d.previewThumbnails().value("ref1");
        QVERIFY(!one->pixmap().isNull());
        QCOMPARE(d.previewThumbnails().value("ref2")->text(), QString(QChar(0x2026)));
        // 0.35 is the dimmed state, used while the checkbox is off and for a picture that is
        // switched off in the active tab.
        QCOMPARE(opacityOf(one), 0.35);

        QTest::mouseClick(one, Qt::LeftButton);
        QVERIFY(d.promptBox()->getVariantPictureVariants(0).isEmpty());

        d.includeReferenceImagesCheckBox()->setChecked(true);
        QCOMPARE(opacityOf(one), 1.0);
        // With the checkbox on, the click writes an entry for ref1 into tab A; the click before it
        // left the settings empty.
        QTest::mouseClick(one, Qt::LeftButton);
        QCOMPARE(d.promptBox()->getVariantPictureVariants(0).value("ref1").active, false);
        QCOMPARE(opacityOf(one), 0.35);
        // Tab B has no entry for ref1, and a picture without an entry counts as active, so the
        // same thumbnail is shown in full.
        d.setActiveVariantIndex(1);
        QCOMPARE(opacityOf(one), 1.0);
        d.setActiveVariantIndex(0);
        QTest::mouseClick(one, Qt::LeftButton);
        QCOMPARE(d.promptBox()->getVariantPictureVariants(0).value("ref1").active, true);
        // Showing B and clicking in A must not create an entry in B.
        QVERIFY(d.promptBox()->getVariantPictureVariants(1).isEmpty());
    }

    void editModeAddsOneDuplicateButton()
    {
        DialogEditPrompt d({"Pets"}, "", false, models(), ratios());
        d.setWindowTitleForEdit();
        // The second call must not add a second button, hence the count of 1 below.
        d.setWindowTitleForEdit();
        QCOMPARE(d.windowTitle(), QString("Edit Prompt"));
        int count = 0;
        for (auto* b : d.findChildren<button_round_quillon*>())
            count += b->text() == "Duplicate instead of Edit";
        QCOMPARE(count, 1);
        click(d, "Duplicate instead of Edit");
        QVERIFY(d.duplicateRequested());
        // The result is the same as after a cancel, so a caller has to read duplicateRequested to
        // tell the two apart.
        QCOMPARE(d.result(), int(QDialog::Rejected));

        DialogEditPrompt quickStart({"Pets"}, "", false, models(), ratios());
        // This goes before setWindowTitleForEdit, since that call is the one that adds the button.
        quickStart.setDuplicateButtonInEdit(false);
        quickStart.setWindowTitleForEdit();
        for (auto* b : quickStart.findChildren<button_round_quillon*>())
            QVERIFY(b->text() != "Duplicate instead of Edit");
    }
};

BL_TEST_MAIN(test_dialog_edit_prompt)
#include "test_dialog_edit_prompt.moc"
