/*
 * Checks how the main window turns the relay's model catalogue into its choosers, prices, token
 * counter and prompt tabs. Most tests describe the offered models and the stored settings, build a
 * window on a fake relay, sign in so that the catalogue is read, and then compare the header's
 * widgets with the generation state and the stored settings. Later tests put pictures into the
 * reference slots and switch tabs, because each tab keeps its own eye and crop for every slot. Two
 * tests hold requests open at the relay to look at the locked state and at cancelling. Pictures
 * and slot refreshes arrive through the event loop, so they are waited for.
 */
#include "bl_test_main.h"
#include "fake_relay.h"
#include "fake_relay_models.h"
#include "relay_catalogue.h"
#include "relay_fixture.h"
#include "scripted_boxes.h"
#include "view_input.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"
#include "prompt_ui/ref_image_bar.h"
#include "app/service_urls.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/native_button_combobox.h"

#include <QBuffer>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using bl::test::fake_relay;
using bl::test::fake_relay_models;

namespace {

using bl::test::catalogue_window;
using bl::test::offered_model;
using bl::test::pick;

// Gives the texts in the order of the chooser's buttons, so comparing the list also checks the
// sorting. Extra entries such as "Activate More" are buttons too and are included.
QStringList entries(const vel::native_button_combobox* combo)
{
    QStringList texts;
    for (const QPushButton* b : combo->get_buttons())
        texts << b->text();
    return texts;
}

// Reads through a fresh QSettings object, so it sees what was stored and not what the window holds
// in memory. The set drops the order of the list, which the tests do not depend on. The list is
// kept in a variable because both iterators must come from the same container.
QSet<QString> stored_set(const char* key)
{
    const QStringList list = QSettings().value(key).toStringList();
    return QSet<QString>(list.begin(), list.end());
}

// The settings dialog closes; the window applies what it stored.
void close_settings_dialog(MainWindow& w)
{
    // Set up before the click, so that the script is in place when the dialog opens.
    scripted_boxes boxes;
    // Left open, the box is closed without an answer: nothing of it is stored.
    boxes.other_dialog = [](QDialog*) {};
    w.header().settings_button()->click();
}

// Encoded bytes of a one-coloured picture, to be loaded into a slot without a file. The buffer
// writes directly into the byte array, which is therefore declared first and outlives it.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class test_window_models : public QObject
{
    Q_OBJECT

private slots:
    // A model with "bfl" as its third field is switched off when its id turns up for the first
    // time. Of the three offered, the first is a bfl model whose id counts as seen from the start,
    // so it stays on, and the third is not a bfl model, so it stays on as well. That leaves
    // "b-new".
    void refresh_switches_off_new_bfl_models_once()
    {
        const QString builtin = window_generation::builtin_seen_model_ids().first();
        catalogue_window f({{builtin, "Builtin", "bfl"}, {"b-new", "Newcomer", "bfl"}, {"c-other", "Other"}},
                           {{"ai_models_disabled", QStringList()}});
        QVERIFY(f.sign_in());
        QCOMPARE(f.w->generation().disabled_models(), QSet<QString>{"b-new"});
        QCOMPARE(entries(f.w->header().model_combo()), (QStringList{"Builtin", "Other", "Activate More"}));
        QCOMPARE(stored_set("ai_models_disabled"), QSet<QString>{"b-new"});
        // Remembering the ids is what makes the switching off happen once: a seen id is left as
        // the user set it.
        QVERIFY(stored_set("ai_model_ids_seen").contains(builtin));
        QVERIFY(stored_set("ai_model_ids_seen").contains("b-new"));

        // Unchanged on a second read; switched on by the user it stays on.
        QVERIFY(f.offer({{builtin, "Builtin", "bfl"}, {"b-new", "Newcomer", "bfl"}, {"c-other", "Other"}}));
        QCOMPARE(f.w->generation().disabled_models(), QSet<QString>{"b-new"});
        QSettings().setValue("ai_models_disabled", QStringList());
        close_settings_dialog(*f.w);
        QVERIFY(f.w->generation().disabled_models().isEmpty());
        QVERIFY(entries(f.w->header().model_combo()).contains("Newcomer"));

        // An empty catalogue keeps the user's choices for when it returns.
        QSettings().setValue("ai_models_disabled", QStringList{"c-other"});
        close_settings_dialog(*f.w);
        QCOMPARE(f.w->generation().disabled_models(), QSet<QString>{"c-other"});
        QVERIFY(f.offer({}));
        QCOMPARE(entries(f.w->header().model_combo()), QStringList{"No models available"});
        QCOMPARE(f.w->generation().disabled_models(), QSet<QString>{"c-other"});
        QCOMPARE(stored_set("ai_models_disabled"), QSet<QString>{"c-other"});
        QVERIFY(stored_set("ai_model_ids_seen").contains("b-new"));
    }

    // Sorting ignores case: "alpha" comes before "Beta", though a plain comparison of characters
    // would put the capital first. "Gamma" is switched off and is left out, and "Activate More"
    // ends the list.
    void chooser_lists_models_by_name_and_restores_the_model()
    {
        catalogue_window f({{"id-1", "Beta", "x", 2}, {"id-2", "alpha", "x", 5}, {"id-3", "Gamma", "x", 3}},
                           {{"current_ai_model_id", "gone"}, {"ai_models_disabled", QStringList{"id-3"}}});
        QVERIFY(f.sign_in());
        MainWindow* w = f.w.get();
        QCOMPARE(entries(w->header().model_combo()), (QStringList{"alpha", "Beta", "Activate More"}));
        // The stored id is no longer offered: the first model by id.
        QCOMPARE(w->generation().current_model_id(), QStringLiteral("id-1"));
        QCOMPARE(w->header().model_combo()->caption, QStringLiteral("Beta"));
        QCOMPARE(QSettings().value("current_ai_model_id").toString(), QStringLiteral("id-1"));
        // Slots: the widest limit of the enabled models; the current model's own limit.
        QCOMPARE(w->ref_bar()->widgetCount(), 5);
        QCOMPARE(w->ref_bar()->modelLimit(), 2);
        QCOMPARE(w->header().prompt_box()->variants()[0].aiModelId, QStringLiteral("id-1"));
    }

    void chooser_without_enabled_models_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QString>("entry");
        QTest::newRow("all off") << true << "No models activated, check your settings.";
        QTest::newRow("none offered") << false << "No models available";
    }

    // Both rows store "m" as switched off, so the entry depends on whether the relay offers it: an
    // offered model that is off gives a hint to the settings, an empty catalogue says that there
    // are none. The caption stays as it was before signing in, and no model becomes current.
    void chooser_without_enabled_models()
    {
        QFETCH(bool, catalogue);
        QFETCH(QString, entry);
        catalogue_window f(catalogue ? QList<offered_model>{{"m", "M"}} : QList<offered_model>{},
                           {{"ai_models_disabled", QStringList{"m"}}});
        const QString caption = f.w->header().model_combo()->caption;
        QVERIFY(f.sign_in());
        QCOMPARE(entries(f.w->header().model_combo()), QStringList{entry});
        QCOMPARE(f.w->header().model_combo()->caption, caption);
        QVERIFY(f.w->generation().current_model_id().isEmpty());
    }

    // Choosing a model moves the current ratio to the nearest one that the model offers. As width
    // over height, 16:9 is 1.78, and of A's 1, 1.5 and 2 the last is nearest, so 2:1 becomes
    // current.
    void model_choice_picks_the_closest_ratio()
    {
        catalogue_window f({{"a", "A", "x", 1, {{1, 1}, {3, 2}, {2, 1}}}, {"b", "B", "x", 4, {{4, 3}, {21, 9}}}});
        QVERIFY(f.sign_in());
        MainWindow* w = f.w.get();
        w->set_gen_size({16, 9}, QString());
        QVERIFY(pick(w->header().model_combo(), "A"));
        QCOMPARE(w->generation().aspect_ratio(), QPoint(2, 1));
        QCOMPARE(entries(w->header().aspect_combo()), (QStringList{"1:1", "3:2", "2:1"}));
        QCOMPARE(w->header().prompt_box()->variants()[0].aspectRatioW, 2);
        // The search now starts from 2:1. B offers 4:3, which is 1.33, and 21:9, which is 2.33, so
        // the second is nearer.
        QVERIFY(pick(w->header().model_combo(), "B"));
        QCOMPARE(w->header().aspect_combo()->caption, QStringLiteral("21:9"));
        QCOMPARE(w->ref_bar()->modelLimit(), 4);

        // No current size: nothing is chosen and the chooser keeps its text.
        w->set_gen_size({0, 0}, QString());
        QVERIFY(pick(w->header().model_combo(), "A"));
        QCOMPARE(w->generation().aspect_ratio(), QPoint(0, 0));
        QCOMPARE(w->header().aspect_combo()->caption, QStringLiteral("21:9"));

        // An unknown id (a stored tab's model the relay no longer offers): the given name, no
        // reference limit, no ratios, the size kept.
        w->set_gen_size({3, 2}, QString());
        w->set_ai_model("unknown", "Shown Name");
        QCOMPARE(w->header().model_combo()->caption, QStringLiteral("Shown Name"));
        QCOMPARE(w->generation().current_model_id(), QStringLiteral("unknown"));
        QCOMPARE(w->ref_bar()->modelLimit(), 0);
        QVERIFY(entries(w->header().aspect_combo()).isEmpty());
        QCOMPARE(w->generation().aspect_ratio(), QPoint(3, 2));
    }

    // The id is looked up first and the name serves when the id is unknown. When neither matches,
    // the chooser asks for a model while the current model stays in force, so caption and current
    // id can differ.
    void gen_params_into_the_choosers()
    {
        catalogue_window f({{"a", "A"}, {"b", "B"}});
        QVERIFY(f.sign_in());
        MainWindow* w = f.w.get();
        QCOMPARE(w->generation().current_model_id(), QStringLiteral("a"));

        w->setGenParamsInUI("nope", "A", 0, 0, false);
        QCOMPARE(w->header().model_combo()->caption, QStringLiteral("A")); // by name
        w->setGenParamsInUI("nope", "", 0, 0, false);
        QCOMPARE(w->header().model_combo()->caption, QStringLiteral("Select AI Model"));
        QCOMPARE(w->generation().current_model_id(), QStringLiteral("a"));
        w->setGenParamsInUI("", "No Such Name", 0, 0, false);
        QCOMPARE(w->header().model_combo()->caption, QStringLiteral("Select AI Model"));
        // The current model and ratio only set the text again.
        w->set_gen_size({16, 9}, QString());
        w->setGenParamsInUI("a", "", 16, 9, true);
        QCOMPARE(w->header().model_combo()->caption, QStringLiteral("A"));
        // Setting the values that are already current must leave no graphics effect on either
        // chooser.
        QVERIFY(!w->header().model_combo()->graphicsEffect());
        QVERIFY(!w->header().aspect_combo()->graphicsEffect());
        w->setGenParamsInUI("b", "", 1, 1, false);
        QCOMPARE(w->generation().current_model_id(), QStringLiteral("b"));
        QCOMPARE(w->generation().aspect_ratio(), QPoint(1, 1));

        // The number decides between the two texts, not the length of the list: with 1 the first
        // text is returned although two names are passed. With 3 the names are joined by a comma
        // and put in place of %1.
        QCOMPARE(w->formatTabValidationMessage(1, {"A", "B"}, "one", "tabs: %1"), QStringLiteral("one"));
        QCOMPARE(w->formatTabValidationMessage(3, {"A", "B"}, "one", "tabs: %1"), QStringLiteral("tabs: A, B"));
    }

    // The Create price is the sum over the tabs. With the prices 8 and 4, two active references
    // give 8 + 2 * 4 = 16 for one tab.
    void prices_follow_the_slots_and_the_tabs()
    {
        catalogue_window f({{"m", "M", "x", 3}});
        f.relay.price_information = QJsonObject{{"m", fake_relay::price("tokens", 8, 4)}};
        QVERIFY(f.sign_in());
        MainWindow* w = f.w.get();
        // Loading finishes later in the event loop, so each picture is waited for before the next
        // step relies on it.
        w->ref_bar()->slotAt(0)->loadImageFromData(png(40, 30), "one.png");
        QTRY_VERIFY(w->ref_bar()->slotAt(0)->hasImage());
        w->ref_bar()->slotAt(1)->loadImageFromData(png(40, 30), "two.png");
        QTRY_VERIFY(w->ref_bar()->slotAt(1)->hasImage());
        // The slots' refresh runs from the event loop.
        QTRY_COMPARE(w->header().create_button()->text(), QStringLiteral("Create (★16)"));
        QCOMPARE(w->header().edit_button()->text(), QStringLiteral("Edit (★0)")); // nothing loaded

        // A second tab with ref2 off: counted for tab A only.
        QTest::mouseClick(w->header().prompt_box()->tabButtons().last(), Qt::LeftButton); // "+"
        QCOMPARE(w->header().prompt_box()->activeVariantIndex(), 1);
        // The eye belongs to the active tab, which is now B. Tab A still pays for both references,
        // 16, and B for one, 8 + 4 = 12, which makes 28.
        QTest::mouseClick(w->ref_bar()->slotAt(1)->eyeButton(), Qt::LeftButton);
        QTRY_COMPARE(w->header().create_button()->text(), QStringLiteral("Create (★28)"));
        QVERIFY(!w->ref_bar()->slotAt(1)->isEyeChecked());

        // Both tabs get a model without a price. An unknown price is shown as a question mark, and
        // on Edit it replaces even the 0 that stood there while no picture was loaded.
        w->header().prompt_box()->setVariantModelAndRatio(0, "unpriced", "U", 1, 1);
        w->header().prompt_box()->setVariantModelAndRatio(1, "unpriced", "U", 1, 1);
        w->update_token_prices();
        QCOMPARE(w->header().create_button()->text(), QStringLiteral("Create (★?)"));
        QCOMPARE(w->header().edit_button()->text(), QStringLiteral("Edit (★?)"));
    }

    // With a limit of 100 the rows 79 and 80 sit on both sides of the step to yellow. 96 lies in
    // the red range, and the last row uses the same count to show that an invalid account gets no
    // colour.
    void token_counter_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("79") << true << 79 << "Tokens: 79/100" << "";
        QTest::newRow("80") << true << 80 << "Tokens: 80/100" << "yellow";
        QTest::newRow("96") << true << 96 << "Tokens: 96/100" << "red";
        QTest::newRow("invalid") << false << 96 << "Tokens: ?/?" << "";
    }

    void token_counter()
    {
        QFETCH(bool, valid);
        QFETCH(int, used);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        catalogue_window f(QList<offered_model>{{"m", "M"}});
        // The relay's answers are set before signing in, because that is when the window reads
        // them.
        f.relay.token_limit = 100;
        f.relay.token_used = used;
        f.relay.subscription = QStringLiteral("Studio");
        QVERIFY(f.sign_in());
        // Signing out takes the account's counts away.
        if (!valid)
            f.w->set_account_credentials(QString(), QString());
        QCOMPARE(f.w->sidebars().token_label_widget()->text(), text);
        // The style sheet is searched for the start of a colour rule, so a label without a warning
        // colour must have no such rule at all.
        QCOMPARE(f.w->sidebars().token_label_widget()->styleSheet().contains("QLabel{color: "), !colour.isEmpty());
        if (!colour.isEmpty())
            QVERIFY(f.w->sidebars().token_label_widget()->styleSheet().contains("QLabel{color: " + colour + ";}"));
        QCOMPARE(f.w->sidebars().token_label_widget()->toolTip().contains("Your current subscription: Studio"), valid);
    }

    void lock_turns_the_starter_into_cancel()
    {
        // Declared before the window and therefore destroyed after it, so the window never
        // outlives the relay it talks to.
        bl::test::relay_fixture relay;
        QTemporaryDir project;
        auto w = bl::test::make_main_window(bl::test::folder_settings(project.path(), relay.stored()));
        relay.sign_in(*w);
        // The request is held open, which keeps the window locked for as long as the checks below
        // need. The button that started it turns into the spinning Cancel button, and the other
        // one is disabled so that no second run can start.
        relay.start_held_request(*w);
        QTRY_VERIFY(w->generation().locked());
        QVERIFY(w->header().create_button()->spinning);
        QVERIFY(w->header().create_button()->isEnabled());
        QCOMPARE(w->header().create_button()->text(), QStringLiteral("Cancel"));
        QVERIFY(!w->header().edit_button()->isEnabled());
        QVERIFY(!w->header().edit_button()->spinning);
        QVERIFY(w->header().edit_button()->text().startsWith("Edit"));

        {
            // Answers the question that the click on Cancel brings up. The block limits the script
            // to this one click.
            scripted_boxes boxes({QMessageBox::Yes});
            w->header().create_button()->click();
        }
        QVERIFY(!w->generation().locked());
        // Unlocking also forgets which button started the run; otherwise the next lock could give
        // the Cancel role to the wrong button.
        QVERIFY(!w->generation().starter_button());
        QVERIFY(w->header().edit_button()->isEnabled() && !w->header().create_button()->spinning);
        QVERIFY(w->header().create_button()->text().startsWith("Create"));

        // Locked by no button of the two: both read "Cancel".
        w->set_ai_processing_locked(true);
        QCOMPARE(w->header().create_button()->text(), QStringLiteral("Cancel"));
        QCOMPARE(w->header().edit_button()->text(), QStringLiteral("Cancel"));
        QVERIFY(w->header().create_button()->isEnabled() && w->header().edit_button()->isEnabled());
    }

    // Cancelling does not end the requests, it makes their results unwanted. After Yes there are
    // still 2 running jobs, but none of them is live any more.
    void cancel_asks_and_marks_every_job()
    {
        bl::test::relay_fixture relay;
        QTemporaryDir project;
        auto w = bl::test::make_main_window(bl::test::folder_settings(project.path(), relay.stored()));
        relay.sign_in(*w);
        // Two tabs, two requests, both held by the relay.
        relay.relay.script("proxy/img-gen", {bl::test::scripted_reply::failing(bl::test::fault::stall), bl::test::scripted_reply::failing(bl::test::fault::stall)});
        // The ratio is chosen before Create is clicked, as part of a complete input for both tabs.
        QVERIFY(pick(w->header().aspect_combo(), "1:1"));
        bl::test::type_prompts(*w, {"a fox", "an owl"});
        w->header().create_button()->click();
        // The expected value is written as size_t because QCOMPARE needs both sides to have the
        // same type.
        QTRY_COMPARE(w->generation().running_jobs(), size_t(2));
        {
            // Answering No must change nothing: the window stays locked and both jobs stay live.
            // The recorded box also fixes the wording of the question.
            scripted_boxes boxes({QMessageBox::No});
            w->header().create_button()->click();
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Cancel Processing?"));
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("Do you really want to ignore the result of the AI processing?"));
        }
        QVERIFY(w->generation().locked());
        QCOMPARE(w->generation().live_jobs(), size_t(2));
        {
            scripted_boxes boxes({QMessageBox::Yes});
            w->header().create_button()->click();
        }
        QVERIFY(!w->generation().locked());
        QVERIFY(w->header().create_button()->isEnabled() && w->header().edit_button()->isEnabled());
        QCOMPARE(w->generation().running_jobs(), size_t(2));
        QCOMPARE(w->generation().live_jobs(), size_t(0));
    }

    // The slots are shared by all tabs and show the settings of the active one. A switch stores
    // the slots' eye and crop under the tab being left and then fills the slots from the map of
    // the tab being entered.
    void tabs_carry_their_own_slot_settings()
    {
        catalogue_window f({{"m", "M", "x", 3}});
        QVERIFY(f.sign_in());
        MainWindow* w = f.w.get();
        widget_reference* ref1 = w->ref_bar()->slotAt(0);
        ref1->loadImageFromData(png(40, 30), "one.png");
        QTRY_VERIFY(ref1->hasImage());
        const QList<QWidget*>& tabs = w->header().prompt_box()->tabButtons();
        QTest::mouseClick(tabs.last(), Qt::LeftButton); // "+": tab B, active
        QTest::mouseClick(tabs[0], Qt::LeftButton);

        // Tab A: ref1 off with a crop; switching writes A's map from the slots.
        QTest::mouseClick(ref1->eyeButton(), Qt::LeftButton);
        QVERIFY(!ref1->isEyeChecked());
        // The crop is given in fractions of the picture: it starts at a tenth of the width and a
        // fifth of the height and covers half of each.
        ref1->rect_crop.rect = QRectF(0.1, 0.2, 0.5, 0.5);
        // Emptied by hand so that the switch meets a tab without an entry for ref1, where the
        // defaults have to apply.
        w->header().prompt_box()->setVariantPictureVariants(1, {});
        QTest::mouseClick(w->header().prompt_box()->tabButtons()[1], Qt::LeftButton);
        const auto a = w->header().prompt_box()->getVariantPictureVariants(0);
        QVERIFY(a.contains("ref1") && !a["ref1"].active);
        QCOMPARE(a["ref1"].rectCrop, QRectF(0.1, 0.2, 0.5, 0.5));
        // B does not know ref1: eye on, full crop.
        QVERIFY(ref1->isEyeChecked());
        QCOMPARE(ref1->rect_crop.rect, QRectF(0, 0, 1, 1));
        // Back to A: its settings return.
        QTest::mouseClick(w->header().prompt_box()->tabButtons()[0], Qt::LeftButton);
        QVERIFY(!ref1->isEyeChecked());
        QCOMPARE(ref1->rect_crop.rect, QRectF(0.1, 0.2, 0.5, 0.5));
    }

    // The model "Wide" allows two references and so provides the second slot, while the chosen
    // "One" allows one. A picture put into the second slot is therefore past the limit and must
    // arrive switched off.
    void a_picture_past_the_limit_arrives_off_in_every_tab()
    {
        catalogue_window f({{"wide", "Wide", "x", 2}, {"one", "One", "x", 1}});
        QVERIFY(f.sign_in());
        MainWindow* w = f.w.get();
        QVERIFY(pick(w->header().model_combo(), "One"));
        w->ref_bar()->slotAt(0)->loadImageFromData(png(40, 30), "one.png");
        QTRY_VERIFY(w->ref_bar()->slotAt(0)->hasImage());
        w->header().prompt_box()->addVariant();
        w->header().prompt_box()->addVariant(); // tab C active
        // The middle tab is made active, so the loop below checks the active tab as well as one on
        // each side of it.
        w->header().prompt_box()->setActiveVariant(1);
        w->ref_bar()->slotAt(1)->loadImageFromData(png(40, 30), "two.png");
        QTRY_VERIFY(w->ref_bar()->slotAt(1)->hasImage());
        QVERIFY(!w->ref_bar()->slotAt(1)->isEyeChecked());
        for (int i = 0; i < 3; ++i) {
            const auto map = w->header().prompt_box()->getVariantPictureVariants(i);
            // The message carries the tab's index, since a failure inside the loop would not tell
            // which tab it was. Each tab needs an entry of its own, because a missing one would
            // mean eye on at the next switch.
            QVERIFY2(map.contains("ref2") && !map["ref2"].active, qPrintable(QString::number(i)));
            QCOMPARE(map["ref2"].rectCrop, QRectF(0, 0, 1, 1));
        }
    }

    // The editor offers a reference name for whatever exists at the moment: the main picture, the
    // filled slots, and the annotations once something has been drawn.
    void annotations_are_offered_only_with_marks()
    {
        catalogue_window f({{"m", "M", "x", 2}});
        QVERIFY(f.sign_in());
        MainWindow* w = f.w.get();
        w->resize(1200, 900);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY(w->image_view().ready());
        QTemporaryDir dir;
        bl::test::drop_on_view(*w, bl::test::write_png(dir.filePath("main.png"), {200, 150}));
        // Slot 1 is named "ref2", as the names count from one. Slot 0 stays empty and "ref1" must
        // not be offered.
        w->ref_bar()->slotAt(1)->loadImageFromData(png(40, 30), "two.png");
        QTRY_VERIFY(w->ref_bar()->slotAt(1)->hasImage());
        QTRY_COMPARE(w->header().prompt_box()->editor()->references(), (QList<QString>{"main", "ref2"}));

        w->image_view().brush_tool()->click();
        // The view is put at a known zoom and centred on the middle of the 200 by 150 picture, so
        // that the stroke's image coordinates lie within the visible part.
        bl::test::show_at(*w, 1, {100, 75});
        bl::test::drag_over_image(*w, {40, 40}, {80, 40});
        QCOMPARE(w->header().prompt_box()->editor()->references(), (QList<QString>{"main", "ref2", "annotations"}));

        {
            // The reset asks before it throws the drawing away. With the marks gone, the name has
            // to disappear from the list again.
            scripted_boxes boxes({QMessageBox::Yes});
            w->image_view().reset_drawing_tool()->click();
        }
        QCOMPARE(w->header().prompt_box()->editor()->references(), (QList<QString>{"main", "ref2"}));
    }
};

BL_TEST_MAIN(test_window_models)
#include "test_window_models.moc"
