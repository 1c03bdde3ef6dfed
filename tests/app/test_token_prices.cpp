/*
 * Checks the token prices on the Create and Edit buttons, the token balance text, and the helpers
 * that choose a ratio, word a missing model message and judge an image's size. Price rows start
 * from one base input and change a few fields, so the expected sums follow from that base. The
 * input goes through compute_prices() and its result through labels(), which makes the button
 * text; the tests read the text and not the numbers between. The other tables call their function
 * directly.
 */
#include "bl_test_main.h"

#include "app/model_choice.h"
#include "app/token_prices.h"

#include <QRegularExpression>

using namespace token_prices;
using vel::api_proxy::aspect_ratio;
using vel::api_proxy::aspect_ratio_table;

// Needed before these types can be columns; the declarations stand outside the unnamed namespace
// because the macro specialises a Qt template.
Q_DECLARE_METATYPE(price_input)
Q_DECLARE_METATYPE(aspect_ratio)
Q_DECLARE_METATYPE(aspect_ratio_table)

namespace {

// A tab without a model of its own is priced with the current model: the base tab "A" leaves it
// empty and still costs what "m" costs.
vel::PromptVariant tab(const QString& label, const QString& model = QString(), bool enabled = true)
{
    vel::PromptVariant v;
    v.label = label;
    v.aiModelId = model;
    v.enabled = enabled;
    return v;
}

// Base cost 8, 4 per input image; two reference pictures; one image loaded.
price_input base()
{
    // Create sends the two reference pictures, 8 + 2 x 4 = 16. Edit sends the loaded image as
    // well, 8 + 3 x 4 = 20. Changing a number here shifts most of the expected texts below.
    price_input in;
    in.current_model_id = "m";
    // "unpriced" is in the catalogue but gets no entry in prices, which gives the rows a known
    // model of unknown cost.
    in.catalogue_ids = {"m", "unpriced"};
    in.prices.insert(
        "m", vel::api_proxy::usage_price{vel::api_proxy::tokens, vel::api_proxy::static_pricing, 8, 4});
    in.slots_with_image = {"ref1", "ref2"};
    in.variants = {tab("A")};
    in.image_loaded = true;
    return in;
}

} // namespace

class test_token_prices : public QObject
{
    Q_OBJECT

private slots:
    void price_table_data()
    {
        QTest::addColumn<price_input>("in");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("edit");

        QTest::newRow("two references") << base() << false << "Create (★16)"
                                        << "Edit (★20)";
        // Markings cost one more input image, 4 tokens, on Edit; Create does not send them and
        // stays at 16.
        price_input marked = base();
        marked.markings = true;
        QTest::newRow("markings add an image") << marked << false << "Create (★16)"
                                               << "Edit (★24)";
        // With thumbnails marked both buttons edit, so both show the Edit price times the number
        // of pictures: 3 x 20 = 60.
        price_input three = base();
        three.selected_thumbnails = 3;
        QTest::newRow("three marked thumbnails") << three << false << "Edit to Ratio (★60)"
                                                 << "Edit Original (★60)";
        // A selection turns both buttons into edits of the loaded image, so the left one costs 20
        // and not the 16 of Create.
        QTest::newRow("selection") << base() << true << "Crop (★20)"
                                   << "Replace (★20)";
        // Without an image there is nothing to edit and Edit shows 0, a known price, unlike the
        // question mark for an unknown one.
        price_input nothing = base();
        nothing.image_loaded = false;
        QTest::newRow("nothing loaded") << nothing << false << "Create (★16)"
                                        << "Edit (★0)";

        // Tab B could be priced but is disabled, so it must not hide that the one enabled tab has
        // no price.
        price_input unpriced = base();
        unpriced.variants = {tab("A", "unpriced"), tab("B", "m", false)};
        QTest::newRow("only enabled tab unpriced") << unpriced << false << "Create (★?)"
                                                   << "Edit (★?)";
        // An entry in prices is not enough: the model must also be in the catalogue, or the price
        // reads as unknown.
        price_input unknown = base();
        unknown.variants = {tab("A", "gone")};
        unknown.prices.insert("gone", {});
        QTest::newRow("priced but not in the catalogue") << unknown << false << "Create (★?)"
                                                         << "Edit (★?)";

        // ref1 off in A: A costs 8 + 1 x 4 and 8 + 2 x 4, B 16 and 20
        price_input per_tab = base();
        // The false in the variant switches ref1 off for this tab alone; ref2 has no entry and
        // stays on.
        vel::PromptVariant a = tab("A");
        a.pictureVariants.insert("ref1", vel::SnippetPictureVariant{false, QRectF(0, 0, 1, 1)});
        per_tab.variants = {a, tab("B")};
        QTest::newRow("slot off in one tab") << per_tab << false << "Create (★28)"
                                             << "Edit (★36)";
        // The unpriced tab adds nothing to the sum, leaving A's 12 and 16. The question mark
        // appears when no enabled tab has a price.
        price_input partly = per_tab;
        partly.variants = {a, tab("B", "unpriced")};
        QTest::newRow("unpriced tab beside a priced one") << partly << false << "Create (★12)"
                                                          << "Edit (★16)";

        // The fallback to the current model leaves out the pictures in the slots: Create is the
        // bare 8 and Edit adds the loaded image, 8 + 4 = 12.
        price_input none_enabled = base();
        none_enabled.variants = {tab("A", "m", false)};
        QTest::newRow("no enabled tab: current model") << none_enabled << false << "Create (★8)"
                                                       << "Edit (★12)";
        // Copied from the row above, so there is neither an enabled tab nor a model to fall back
        // on, and the price is 0 instead of unknown.
        price_input no_model = none_enabled;
        no_model.current_model_id.clear();
        QTest::newRow("no enabled tab, no model") << no_model << false << "Create (★0)"
                                                  << "Edit (★0)";

        price_input no_box = base();
        no_box.has_prompt_box = false;
        no_box.active_enabled_slots = 2;
        QTest::newRow("no prompt box") << no_box << false << "Create (★16)"
                                       << "Edit (★20)";
        // Reuses the input of the row above, which has already been copied into the table. The
        // thumbnails still change the button texts, but the price stays that of one edit, 20 and
        // not 60.
        no_box.selected_thumbnails = 3;
        QTest::newRow("no prompt box, not multiplied") << no_box << false << "Edit to Ratio (★20)"
                                                       << "Edit Original (★20)";
    }
    void price_table()
    {
        QFETCH(price_input, in);
        QFETCH(bool, selection);
        QFETCH(QString, create);
        QFETCH(QString, edit);
        // The prompt box flag is handed over a second time because the labels depend on it too.
        // The false after it means that no generation holds the buttons.
        const button_labels l = labels(compute_prices(in), in.has_prompt_box, false, starter::none, selection,
                                       in.selected_thumbnails);
        QCOMPARE(l.create, create);
        QCOMPARE(l.edit, edit);
    }

    void locked_labels_data()
    {
        // The starter travels as an int, which needs no metatype declaration, and is cast back in
        // the test.
        QTest::addColumn<int>("started_by");
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("edit");
        QTest::newRow("create started") << int(starter::create) << "Cancel"
                                        << "Edit (★20)";
        QTest::newRow("edit started") << int(starter::edit) << "Create (★16)"
                                      << "Cancel";
        // When it is not known which button started the work, both offer Cancel, so that it can be
        // stopped either way.
        QTest::newRow("unknown starter") << int(starter::none) << "Cancel"
                                         << "Cancel";
    }
    void locked_labels()
    {
        QFETCH(int, started_by);
        QFETCH(QString, create);
        QFETCH(QString, edit);
        const button_labels l = labels(compute_prices(base()), true, true, starter(started_by), false, 0);
        QCOMPARE(l.create, create);
        QCOMPARE(l.edit, edit);
    }

    void tokens_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("79 none") << true << 79 << ""
                                 << "Tokens: 79/100"
                                 << "";
        // 0.8f is 0.800000012, above 0.8
        QTest::newRow("80 yellow") << true << 80 << ""
                                   << "Tokens: 80/100"
                                   << "yellow";
        // 95 of 100 is still yellow: as a float it is 0.949999988, just below 0.95. The next row,
        // 96, is red.
        QTest::newRow("95 yellow") << true << 95 << "Pro"
                                   << "Tokens: 95/100"
                                   << "yellow";
        QTest::newRow("96 red") << true << 96 << ""
                                << "Tokens: 96/100"
                                << "red";
        // An invalid account hides the numbers, the colour and the plan, although 96 used would be
        // red and "Pro" is set.
        QTest::newRow("invalid") << false << 96 << "Pro"
                                 << "Tokens: ?/?"
                                 << "";
    }
    void tokens()
    {
        QFETCH(bool, valid);
        QFETCH(int, used);
        QFETCH(QString, plan);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // The total is fixed at 100, so the used count in a row is also its percentage.
        const token_display d = ai_token_display(vel::api_proxy::token_info{valid, plan, used, 100});
        QCOMPARE(d.text, text);
        QCOMPARE(d.colour, colour);
        const QString base_tip = "This shows how many GenAI tokens you have used/have available.";
        QCOMPARE(d.tooltip,
                 valid && !plan.isEmpty() ? base_tip + "\nYour current subscription: " + plan : base_tip);
    }

    void closest_ratio_data()
    {
        QTest::addColumn<aspect_ratio_table>("table");
        QTest::addColumn<aspect_ratio>("current");
        QTest::addColumn<aspect_ratio>("expected");
        QTest::newRow("kept") << aspect_ratio_table{{1, 1}, {4, 3}, {16, 9}} << aspect_ratio{16, 9}
                              << aspect_ratio{16, 9};
        // 16:9 is about 1.78, which is 0.22 from 2:1 and 0.28 from 3:2.
        QTest::newRow("closest 2:1") << aspect_ratio_table{{1, 1}, {3, 2}, {2, 1}} << aspect_ratio{16, 9}
                                     << aspect_ratio{2, 1};
        QTest::newRow("closest 21:9")
            << aspect_ratio_table{{4, 3}, {21, 9}} << aspect_ratio{2, 1} << aspect_ratio{21, 9};
        QTest::newRow("first of equals")
            << aspect_ratio_table{{1, 2}, {2, 1}} << aspect_ratio{1, 1} << aspect_ratio{1, 2};
        // 17:9 is near 16:9 and comes first, so a search that stopped at the first close entry
        // would choose wrongly.
        QTest::newRow("exact beats an earlier close one")
            << aspect_ratio_table{{17, 9}, {16, 9}} << aspect_ratio{16, 9} << aspect_ratio{16, 9};
        // A ratio with height 0 has no value to compare, so the current one is handed back
        // unchanged, as with an empty table.
        QTest::newRow("0:0 chooses nothing")
            << aspect_ratio_table{{1, 1}, {4, 3}} << aspect_ratio{0, 0} << aspect_ratio{0, 0};
        QTest::newRow("empty table") << aspect_ratio_table{} << aspect_ratio{3, 2} << aspect_ratio{3, 2};
    }
    void closest_ratio()
    {
        QFETCH(aspect_ratio_table, table);
        QFETCH(aspect_ratio, current);
        QFETCH(aspect_ratio, expected);
        const aspect_ratio got = model_choice::closest_create_ratio(table, current);
        // Compared as text so that a failure prints both ratios. It also requires the table's own
        // pair: 7:3 would not pass for 21:9.
        QCOMPARE(QString("%1:%2").arg(got.w).arg(got.h), QString("%1:%2").arg(expected.w).arg(expected.h));
    }

    void tab_validation_message_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one tab") << 1 << "You have to select an AI model.";
        // The count is the number of tabs, not of the names listed: three tabs, two of them
        // without a valid model. With one tab the names are dropped.
        QTest::newRow("three tabs") << 3
                                    << "The following enabled tab(s) have no valid AI model selected: A, B";
    }
    void tab_validation_message()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(model_choice::formatTabValidationMessage(
                     count, {"A", "B"}, "You have to select an AI model.",
                     "The following enabled tab(s) have no valid AI model selected: %1"),
                 expected);
    }

    void fit_for_edit_data()
    {
        QTest::addColumn<bool>("model");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("text");
        QTest::newRow("no model counts as fitting")
            << false << QSize(10, 10) << false << true << "No model selected";
        QTest::newRow("no image counts as fitting")
            << true << QSize(0, 0) << false << true << "No image loaded";
        // 1000 x 1000 is exactly the lower limit of 1000000 pixels, which still fits; 999 x 1000 =
        // 999000 does not.
        QTest::newRow("within the range") << true << QSize(1000, 1000) << false << true << "ok";
        QTest::newRow("below the range") << true << QSize(999, 1000) << false << false << "ok";
        QTest::newRow("above the range") << true << QSize(2000, 2000) << false << false << "ok";
        // The selection covers half of each side, so 1000 x 1000 pixels are measured and fit,
        // although the whole image has 4000000.
        QTest::newRow("selection measured") << true << QSize(2000, 2000) << true << true << "ok";
    }
    void fit_for_edit()
    {
        QFETCH(bool, model);
        QFETCH(QSize, image);
        QFETCH(bool, selection);
        QFETCH(bool, fits);
        QFETCH(QString, text);
        vel::api_proxy::ai_model_info info;
        // The last member is the text handed back for a measured image, whether it fits or not.
        info.resolution_range = {1000000.0f, 2000000.0f, 1500000.0f, "ok"};
        // Must be set before the call. QtTest also fails the row if the announced warning does not
        // come, so the warning itself is checked here.
        if (!model || image.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Gen Edit: check_fit_for_edit\\(\\) - No "));
        const fit_result r =
            check_fit_for_edit(model ? &info : nullptr, image, selection, QRectF(0, 0, 0.5, 0.5));
        QCOMPARE(r.fits, fits);
        QCOMPARE(r.text, text);
    }
};

BL_TEST_GUILESS_MAIN(test_token_prices)
#include "test_token_prices.moc"
