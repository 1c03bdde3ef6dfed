/*
 * Feeds small lists of prompt tabs to generation_checks::find_tab_problems and compares the labels
 * it reports. One table covers missing prompts, models and ratios; the other covers the advice to
 * use another model. Both look models up in the same made-up catalogue, whose names include near
 * misses on purpose.
 */
#include "bl_test_main.h"

#include "app/generation_checks.h"

namespace {

// The defaults describe an enabled tab with no model and no ratio of its own, so a row spells out
// only what it is testing.
vel::PromptVariant tab(const QString& label, const QString& text, const QString& model = {}, int w = 0,
                       int h = 0, bool enabled = true)
{
    vel::PromptVariant v;
    v.label = label;
    v.text = text;
    v.aiModelId = model;
    v.aspectRatioW = w;
    v.aspectRatioH = h;
    v.enabled = enabled;
    return v;
}

// Entries are keyed by display name. "flux.3 2k" and "FLUX.3 2K" are separate keys, as QString
// keys compare by letter case.
vel::api_proxy::model_catalogue models()
{
    vel::api_proxy::model_catalogue c;
    for (const QString& name :
         {QStringLiteral("Nano Banana Pro"), QStringLiteral("FLUX.3 1K"), QStringLiteral("FLUX.3 2K"),
          QStringLiteral("FLUX.3 1K Turbo"), QStringLiteral("flux.3 2k"), QStringLiteral("Nano Banana")}) {
        vel::api_proxy::ai_model_info m;
        m.display_name = name;
        c.insert(name, m);
    }
    return c;
}

} // namespace

class test_generation_checks : public QObject
{
    Q_OBJECT

private slots:
    void tab_lists_data()
    {
        QTest::addColumn<QList<vel::PromptVariant>>("tabs");
        QTest::addColumn<bool>("generate");
        QTest::addColumn<QPoint>("size");
        QTest::addColumn<int>("enabled");
        QTest::addColumn<QStringList>("without_prompt");
        QTest::addColumn<QStringList>("without_model");
        QTest::addColumn<QStringList>("without_ratio");

        // Spaces and a line break count as no prompt. The blank tab is still among the 3 enabled
        // ones.
        const QList<vel::PromptVariant> blank_second{tab("A", "fox"), tab("B", "  \n"), tab("C", "owl")};
        QTest::newRow("blank second of three") << blank_second << true << QPoint(1, 1) << 3
                                               << QStringList{"B"} << QStringList{} << QStringList{};
        // The label is a single space, which counts as unnamed; the position is counted from 1,
        // hence "Tab 2".
        QTest::newRow("unnamed tab gets its position")
            << QList<vel::PromptVariant>{tab("A", "fox"), tab(" ", "")} << false << QPoint(1, 1) << 2
            << QStringList{"Tab 2"} << QStringList{} << QStringList{};
        // B lacks a prompt and names an unknown model, yet appears in no list and not in the
        // count. A is listed because neither it nor the current size (0, 0) gives a ratio.
        QTest::newRow("disabled tabs are not checked")
            << QList<vel::PromptVariant>{tab("A", "fox"), tab("B", "", "gone", 0, 0, false)} << true
            << QPoint(0, 0) << 1 << QStringList{} << QStringList{} << QStringList{"A"};
        // "gone" is not in the catalogue, so A is listed. B has no model and falls back to the
        // current "Nano Banana", which is.
        QTest::newRow("own model unknown, empty takes the current")
            << QList<vel::PromptVariant>{tab("A", "fox", "gone"), tab("B", "owl")} << false << QPoint(1, 1)
            << 2 << QStringList{} << QStringList{"A"} << QStringList{};
        // The current size is (0, 0), so the tabs' own ratios decide: 4:3 lets A pass, 0:0 gets B
        // listed.
        QTest::newRow("own ratio counts only without current size")
            << QList<vel::PromptVariant>{tab("A", "fox", {}, 4, 3), tab("B", "owl")} << true << QPoint(0, 0)
            << 2 << QStringList{} << QStringList{} << QStringList{"B"};
        // Same lack of a ratio as above, but with generate false it is not reported.
        QTest::newRow("edits need no ratio")
            << QList<vel::PromptVariant>{tab("A", "fox")} << false << QPoint(0, 0) << 1 << QStringList{}
            << QStringList{} << QStringList{};
    }

    void tab_lists()
    {
        QFETCH(QList<vel::PromptVariant>, tabs);
        QFETCH(bool, generate);
        QFETCH(QPoint, size);
        const auto found = generation_checks::find_tab_problems(tabs, models(), QStringLiteral("Nano Banana"),
                                                                size, generate, false);
        QTEST(found.enabled_count, "enabled");
        QTEST(found.without_prompt, "without_prompt");
        QTEST(found.without_valid_model, "without_model");
        QTEST(found.without_ratio, "without_ratio");
        // The last argument of the call is false here, and then no advice may come, even for "Nano
        // Banana", which gets it in the other table.
        QVERIFY(!found.recommend_other_model);
    }

    void replace_recommendation_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("generate");
        QTest::addColumn<bool>("asks");
        QTest::newRow("Banana Pro") << "Nano Banana Pro" << false << false;
        QTest::newRow("FLUX.3 1K") << "FLUX.3 1K" << false << false;
        QTest::newRow("FLUX.3 2K") << "FLUX.3 2K" << false << false;
        // This name begins with an accepted one, so matching by prefix would wrongly keep quiet.
        // The next row does the same for matching without regard to letter case.
        QTest::newRow("longer name") << "FLUX.3 1K Turbo" << false << true;
        QTest::newRow("other letter case") << "flux.3 2k" << false << true;
        QTest::newRow("plain Banana") << "Nano Banana" << false << true;
        QTest::newRow("only for Replace") << "Nano Banana" << true << false;
    }

    void replace_recommendation()
    {
        QFETCH(QString, model);
        QFETCH(bool, generate);
        // The tab carries its own model, so the current model can stay empty. Prompt and size are
        // filled in, leaving the advice as the only thing in question.
        const auto found = generation_checks::find_tab_problems({tab("A", "fox", model)}, models(), QString(),
                                                                QPoint(1, 1), generate, true);
        QTEST(found.recommend_other_model, "asks");
    }
};

BL_TEST_GUILESS_MAIN(test_generation_checks)
#include "test_generation_checks.moc"
