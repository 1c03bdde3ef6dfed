/*
 * Checks the conversions between saved snippets with their reference pictures and the prompt
 * variants used for editing, along with the choice of the main variant and copying between
 * variants. The tests work on values in memory, mostly built by two small factories. Picture
 * settings go both ways: syncing writes the variants' settings into each picture's list by
 * position, and rebuilding reads those lists back into per-variant maps keyed by picture
 * reference.
 */
#include "bl_test_main.h"

#include "prompts/PromptVariantConversion.h"

using namespace vel;

namespace {

PromptVariant variant(const QString& text, bool enabled = true, int w = 0, int h = 0)
{
    PromptVariant v;
    v.text = text;
    v.enabled = enabled;
    v.aspectRatioW = w;
    v.aspectRatioH = h;
    return v;
}

// The default rectangle is the whole picture in 0 to 1 coordinates, the same crop the tests expect
// where a setting is missing.
SnippetPictureVariant setting(bool active, QRectF rect = QRectF(0, 0, 1, 1))
{
    return SnippetPictureVariant{active, rect};
}

} // namespace

class test_prompt_records : public QObject
{
    Q_OBJECT
private slots:
    void mainVariant_data()
    {
        QTest::addColumn<QList<PromptVariant>>("variants");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QList<PromptVariant>{} << -1;
        QTest::newRow("blank enabled only") << QList<PromptVariant>{variant(" \t"), variant("")} << -1;
        QTest::newRow("disabled text is never main") << QList<PromptVariant>{variant("dog", false)} << -1;
        // Index 0 is disabled and index 1 is only blanks, so "cat" at 2 wins before "cow" is
        // considered. The result is a position in the full list, not among the usable variants.
        QTest::newRow("first enabled with text")
            << QList<PromptVariant>{variant("dog", false), variant("  "), variant("cat"), variant("cow")} << 2;
    }
    void mainVariant()
    {
        QFETCH(QList<PromptVariant>, variants);
        QFETCH(int, expected);
        QCOMPARE(mainPromptVariantIndex(variants), expected);
    }

    void syncGivesOneSettingPerVariant()
    {
        SnippetPictureMap pictures;
        pictures["ref1"].variants = {setting(false)};
        PromptVariant a = variant("a");
        PromptVariant b = variant("b");
        b.pictureVariants["ref1"] = setting(false, QRectF(0.1, 0.2, 0.3, 0.4));

        // With no variants the lists must stay as they are, not shrink to nothing. The call edits
        // its argument, so it gets a copy.
        SnippetPictureMap untouched = pictures;
        syncReferencePicturesToPromptVariants(untouched, {});
        QCOMPARE(untouched["ref1"].variants.size(), 1);

        syncReferencePicturesToPromptVariants(pictures, {a, b});
        const QList<SnippetPictureVariant> list = pictures["ref1"].variants;
        QCOMPARE(list.size(), 2);
        // Variant a has no setting for ref1, so it gets an active, uncropped one. The inactive
        // entry that was at index 0 before must not survive.
        QVERIFY(list[0].active);
        QCOMPARE(list[0].rectCrop, QRectF(0, 0, 1, 1));
        QVERIFY(!list[1].active);
        QCOMPARE(list[1].rectCrop, QRectF(0.1, 0.2, 0.3, 0.4));
    }

    void rebuildFillsMissingSettings()
    {
        Snippet snippet;
        snippet.text = "main";
        snippet.variants = {SnippetVariant{"A", "a", true, "m", "Model", 16, 9},
                            SnippetVariant{"B", "b", true, {}, {}, 0, 0}};
        SnippetPictureMap pictures;
        pictures["ref1"].active = false; // no list: its own flag applies to every variant
        pictures["ref2"].variants = {setting(false, QRectF(0.5, 0.5, 0.5, 0.5))}; // variant 0 only

        const QList<PromptVariant> rebuilt = buildPromptVariantsFromSnippetAndPictures(snippet, pictures);
        QCOMPARE(rebuilt.size(), 2);
        QCOMPARE(rebuilt[0].aiModelId, QString("m"));
        QCOMPARE(rebuilt[0].aspectRatioW, 16);
        QVERIFY(!rebuilt[0].pictureVariants["ref1"].active);
        QVERIFY(!rebuilt[1].pictureVariants["ref1"].active);
        QCOMPARE(rebuilt[0].pictureVariants["ref2"].rectCrop, QRectF(0.5, 0.5, 0.5, 0.5));
        // The list of ref2 ends at index 0, so variant 1 gets the active, full-size default and
        // not a repeat of the inactive, cropped entry.
        QVERIFY(rebuilt[1].pictureVariants["ref2"].active);
        QCOMPARE(rebuilt[1].pictureVariants["ref2"].rectCrop, QRectF(0, 0, 1, 1));
    }

    void snippetWithoutVariantsOpensAsA()
    {
        Snippet snippet;
        snippet.text = "only text";
        SnippetPictureMap pictures;
        pictures["ref1"].base64image = "x";
        // The plain rebuild returns nothing for a snippet without variants; only the builder for
        // opening makes one from the snippet's own text.
        QVERIFY(buildPromptVariantsFromSnippetAndPictures(snippet, pictures).isEmpty());
        const QList<PromptVariant> opened = buildPromptVariantsForMainUiOpen(snippet, pictures);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].label, QString("A"));
        QCOMPARE(opened[0].text, QString("only text"));
        QVERIFY(opened[0].enabled);
        QVERIFY(opened[0].pictureVariants.isEmpty());
    }

    void copyToOthers_data()
    {
        QTest::addColumn<QList<PromptVariant>>("variants");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("textChanges");
        QTest::addColumn<int>("ratioChanges");
        QTest::newRow("one variant") << QList<PromptVariant>{variant("a", true, 1, 1)} << 0 << 0 << 0;
        // Valid indexes here are 0 and 1, so 2 is the first one past the end.
        QTest::newRow("source == size") << QList<PromptVariant>{variant("a"), variant("b")} << 2 << 0 << 0;
        QTest::newRow("negative source") << QList<PromptVariant>{variant("a"), variant("b")} << -1 << 0 << 0;
        QTest::newRow("all equal") << QList<PromptVariant>{variant("a", true, 4, 3), variant("a", true, 4, 3)} << 0
                                   << 0 << 0;
        // The source is index 0. For the text only "c" differs, and for the ratio only 4:1, so
        // each count is 1. The disabled variant is overwritten like the others.
        QTest::newRow("mixed")
            << QList<PromptVariant>{variant("a", true, 4, 3), variant("a", true, 4, 1), variant("c", false, 4, 3)}
            << 0 << 1 << 1;
    }
    void copyToOthers()
    {
        QFETCH(QList<PromptVariant>, variants);
        QFETCH(int, source);
        QFETCH(int, textChanges);
        QFETCH(int, ratioChanges);
        // Each copy runs on its own list, and the untouched original supplies the expected values.
        QList<PromptVariant> forText = variants;
        QCOMPARE(copyPromptTextToOtherVariants(&forText, source), textChanges);
        QList<PromptVariant> forRatio = variants;
        QCOMPARE(copyAspectRatioToOtherVariants(&forRatio, source), ratioChanges);
        // The rows with an out-of-range source expect 0 changes, so this guard also keeps
        // variants[source] from being read with -1 or 2.
        if (textChanges > 0) {
            for (const PromptVariant& v : forText)
                QCOMPARE(v.text, variants[source].text);
            for (const PromptVariant& v : forRatio) {
                QCOMPARE(v.aspectRatioW, variants[source].aspectRatioW);
                QCOMPARE(v.aspectRatioH, variants[source].aspectRatioH);
            }
        }
        QCOMPARE(copyPromptTextToOtherVariants(nullptr, 0), 0);
    }
};

BL_TEST_GUILESS_MAIN(test_prompt_records)
#include "test_prompt_records.moc"
