#include "bl_test_main.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "PromptBox.h"
#include "TaggableTextEdit.h"
#include "ref_image_bar.h"
#include "widget_reference.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/native_button_combobox.h"

#include <QBuffer>
#include <QPushButton>
#include <QSettings>

namespace {

vel::api_proxy::ai_model_info model(const QString& name, const QString& vendor = QStringLiteral("other"), int limit = 1,
                                    vel::api_proxy::aspect_ratio_table ratios = {{1, 1}, {16, 9}})
{
    vel::api_proxy::ai_model_info m;
    m.display_name = name;
    m.model_vendor_id = vendor;
    m.reference_image_limit = limit;
    m.create_ratios = ratios;
    m.can_generate = true;
    m.can_modify = true;
    return m;
}

QStringList entries(const vel::native_button_combobox* combo)
{
    QStringList texts;
    for (const QPushButton* b : combo->get_buttons())
        texts << b->text();
    return texts;
}

QSet<QString> stored_set(const char* key)
{
    const QStringList list = QSettings().value(key).toStringList();
    return QSet<QString>(list.begin(), list.end());
}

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

vel::api_proxy::token_info tokens(bool valid, int used, int limit, const QString& plan = {})
{
    vel::api_proxy::token_info i;
    i.valid = valid;
    i.used = used;
    i.limit = limit;
    i.subscription = plan;
    return i;
}

} // namespace

class test_window_models : public QObject
{
    Q_OBJECT

private slots:
    void refresh_switches_off_new_bfl_models_once()
    {
        const QString builtin = MainWindow::builtin_seen_model_ids().first();
        auto w = bl::test::make_main_window({{"ai_models_disabled", QStringList()}});
        w->api_service.model_infos = {{builtin, model("Builtin", "bfl")},
                                      {"b-new", model("Newcomer", "bfl")},
                                      {"c-other", model("Other")}};
        w->update_model_list();
        QCOMPARE(w->ai_models_disabled, QSet<QString>{"b-new"});
        QCOMPARE(stored_set("ai_models_disabled"), QSet<QString>{"b-new"});
        QVERIFY(stored_set("ai_model_ids_seen").contains(builtin));
        QVERIFY(stored_set("ai_model_ids_seen").contains("b-new"));

        // Unchanged on a second refresh; switched on by the user it stays on.
        w->update_model_list();
        QCOMPARE(w->ai_models_disabled, QSet<QString>{"b-new"});
        QSettings().setValue("ai_models_disabled", QStringList());
        w->update_model_list();
        QVERIFY(w->ai_models_disabled.isEmpty());

        // An empty catalogue keeps the user's choices for when it returns.
        QSettings().setValue("ai_models_disabled", QStringList{"c-other"});
        w->ai_models_disabled = {"c-other"};
        w->api_service.model_infos.clear();
        w->update_model_list();
        QCOMPARE(w->ai_models_disabled, QSet<QString>{"c-other"});
        QCOMPARE(stored_set("ai_models_disabled"), QSet<QString>{"c-other"});
        QVERIFY(stored_set("ai_model_ids_seen").contains("b-new"));
    }

    void chooser_lists_models_by_name_and_restores_the_model()
    {
        auto w = bl::test::make_main_window({{"current_ai_model_id", "gone"}});
        w->api_service.model_infos = {{"id-1", model("Beta", "x", 2)},
                                      {"id-2", model("alpha", "x", 5)},
                                      {"id-3", model("Gamma", "x", 3)}};
        w->ai_models_disabled = {};
        QSettings().setValue("ai_models_disabled", QStringList{"id-3"});
        w->update_model_list();
        QCOMPARE(entries(w->model_combo), (QStringList{"alpha", "Beta", "Activate More"}));
        // The stored id is no longer offered: the first model by id.
        QCOMPARE(w->current_ai_model_id, QStringLiteral("id-1"));
        QCOMPARE(w->model_combo->caption, QStringLiteral("Beta"));
        QCOMPARE(QSettings().value("current_ai_model_id").toString(), QStringLiteral("id-1"));
        // Slots: the widest limit of the enabled models; the current model's own limit.
        QCOMPARE(w->ref_bar->widgetCount(), 5);
        QCOMPARE(w->ref_bar->modelLimit(), 2);
        QCOMPARE(w->prompt_box->variants()[0].aiModelId, QStringLiteral("id-1"));
    }

    void chooser_without_enabled_models_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QString>("entry");
        QTest::newRow("all off") << true << "No models activated, check your settings.";
        QTest::newRow("none offered") << false << "No models available";
    }

    void chooser_without_enabled_models()
    {
        QFETCH(bool, catalogue);
        QFETCH(QString, entry);
        auto w = bl::test::make_main_window({{"ai_models_disabled", QStringList{"m"}}});
        if (catalogue)
            w->api_service.model_infos = {{"m", model("M")}};
        const QString caption = w->model_combo->caption;
        w->update_model_list();
        QCOMPARE(entries(w->model_combo), QStringList{entry});
        QCOMPARE(w->model_combo->caption, caption);
        QVERIFY(w->current_ai_model_id.isEmpty());
    }

    void model_choice_picks_the_closest_ratio()
    {
        auto w = bl::test::make_main_window();
        w->api_service.model_infos = {{"a", model("A", "x", 1, {{1, 1}, {3, 2}, {2, 1}})},
                                      {"b", model("B", "x", 4, {{4, 3}, {21, 9}})}};
        w->update_model_list();
        w->set_gen_size({16, 9}, QString());
        w->set_ai_model("a", "A");
        QCOMPARE(w->gen_aspect_ratio, QPoint(2, 1));
        QCOMPARE(entries(w->aspect_combo), (QStringList{"1:1", "3:2", "2:1"}));
        QCOMPARE(w->prompt_box->variants()[0].aspectRatioW, 2);
        w->set_ai_model("b", "B");
        QCOMPARE(w->aspect_combo->caption, QStringLiteral("21:9"));
        QCOMPARE(w->ref_bar->modelLimit(), 4);

        // No current size: nothing is chosen and the chooser keeps its text.
        w->set_gen_size({0, 0}, QString());
        w->set_ai_model("a", "A");
        QCOMPARE(w->gen_aspect_ratio, QPoint(0, 0));
        QCOMPARE(w->aspect_combo->caption, QStringLiteral("21:9"));

        // An unknown id: the given name, no reference limit, no ratios, the size kept.
        w->set_gen_size({3, 2}, QString());
        w->set_ai_model("unknown", "Shown Name");
        QCOMPARE(w->model_combo->caption, QStringLiteral("Shown Name"));
        QCOMPARE(w->current_ai_model_id, QStringLiteral("unknown"));
        QCOMPARE(w->ref_bar->modelLimit(), 0);
        QVERIFY(entries(w->aspect_combo).isEmpty());
        QCOMPARE(w->gen_aspect_ratio, QPoint(3, 2));
    }

    void gen_params_into_the_choosers()
    {
        auto w = bl::test::make_main_window();
        w->api_service.model_infos = {{"a", model("A")}, {"b", model("B")}};
        w->update_model_list();
        QCOMPARE(w->current_ai_model_id, QStringLiteral("a"));

        w->setGenParamsInUI("nope", "A", 0, 0, false);
        QCOMPARE(w->model_combo->caption, QStringLiteral("A")); // by name
        w->setGenParamsInUI("nope", "", 0, 0, false);
        QCOMPARE(w->model_combo->caption, QStringLiteral("Select AI Model"));
        QCOMPARE(w->current_ai_model_id, QStringLiteral("a"));
        w->setGenParamsInUI("", "No Such Name", 0, 0, false);
        QCOMPARE(w->model_combo->caption, QStringLiteral("Select AI Model"));
        // The current model and ratio only set the text again.
        w->set_gen_size({16, 9}, QString());
        w->setGenParamsInUI("a", "", 16, 9, true);
        QCOMPARE(w->model_combo->caption, QStringLiteral("A"));
        QVERIFY(!w->model_combo->graphicsEffect());
        QVERIFY(!w->aspect_combo->graphicsEffect());
        w->setGenParamsInUI("b", "", 1, 1, false);
        QCOMPARE(w->current_ai_model_id, QStringLiteral("b"));
        QCOMPARE(w->gen_aspect_ratio, QPoint(1, 1));

        QCOMPARE(w->formatTabValidationMessage(1, {"A", "B"}, "one", "tabs: %1"), QStringLiteral("one"));
        QCOMPARE(w->formatTabValidationMessage(3, {"A", "B"}, "one", "tabs: %1"), QStringLiteral("tabs: A, B"));
    }

    void prices_follow_the_slots_and_the_tabs()
    {
        auto w = bl::test::make_main_window();
        w->api_service.model_infos = {{"m", model("M", "x", 3)}};
        w->update_model_list();
        vel::api_proxy::usage_price price;
        price.base_cost = 8;
        price.per_input_image = 4;
        w->model_prices = QSharedPointer<QMap<QString, vel::api_proxy::usage_price>>::create();
        w->model_prices->insert("m", price);
        w->ref_bar->slotAt(0)->loadImageFromData(png(40, 30), "one.png");
        QTRY_VERIFY(w->ref_bar->slotAt(0)->hasImage());
        w->ref_bar->slotAt(1)->loadImageFromData(png(40, 30), "two.png");
        QTRY_VERIFY(w->ref_bar->slotAt(1)->hasImage());
        w->update_token_prices();
        QCOMPARE(w->create_button->text(), QStringLiteral("Create (★16)"));
        QCOMPARE(w->edit_button->text(), QStringLiteral("Edit (★0)")); // nothing loaded

        // A second tab with ref2 off: counted for tab A only.
        w->prompt_box->addVariant();
        w->prompt_box->setVariantPictureVariants(1, {{"ref2", {false, QRectF(0, 0, 1, 1)}}});
        w->update_token_prices();
        QCOMPARE(w->create_button->text(), QStringLiteral("Create (★28)"));

        w->prompt_box->setVariantModelAndRatio(0, "unpriced", "U", 1, 1);
        w->prompt_box->setVariantModelAndRatio(1, "unpriced", "U", 1, 1);
        w->update_token_prices();
        QCOMPARE(w->create_button->text(), QStringLiteral("Create (★?)"));
        QCOMPARE(w->edit_button->text(), QStringLiteral("Edit (★?)"));
    }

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
        auto w = bl::test::make_main_window();
        w->on_api_token_info(tokens(valid, used, 100, "Studio"));
        QCOMPARE(w->token_label->text(), text);
        QCOMPARE(w->token_label->styleSheet().contains("QLabel{color: "), !colour.isEmpty());
        if (!colour.isEmpty())
            QVERIFY(w->token_label->styleSheet().contains("QLabel{color: " + colour + ";}"));
        QCOMPARE(w->token_label->toolTip().contains("Your current subscription: Studio"), valid);
    }

    void lock_turns_the_starter_into_cancel()
    {
        auto w = bl::test::make_main_window();
        w->ai_starter_button = w->edit_button;
        w->set_ai_processing_locked(true);
        QVERIFY(w->edit_button->spinning);
        QVERIFY(w->edit_button->isEnabled());
        QCOMPARE(w->edit_button->text(), QStringLiteral("Cancel"));
        QVERIFY(!w->create_button->isEnabled());
        QVERIFY(!w->create_button->spinning);
        QVERIFY(w->create_button->text().startsWith("Create"));

        w->set_ai_processing_locked(false);
        QVERIFY(!w->ai_starter_button);
        QVERIFY(w->create_button->isEnabled() && !w->edit_button->spinning);
        QVERIFY(w->edit_button->text().startsWith("Edit"));

        // An unknown starter: both buttons read "Cancel".
        w->set_ai_processing_locked(true);
        QCOMPARE(w->create_button->text(), QStringLiteral("Cancel"));
        QCOMPARE(w->edit_button->text(), QStringLiteral("Cancel"));
        QVERIFY(w->create_button->isEnabled() && w->edit_button->isEnabled());
    }

    void cancel_asks_and_marks_every_job()
    {
        auto w = bl::test::make_main_window();
        w->running_ai_jobs.push_back(std::make_unique<job_ai_processing>());
        w->running_ai_jobs.push_back(std::make_unique<job_ai_processing>());
        w->ai_starter_button = w->create_button;
        w->set_ai_processing_locked(true);
        {
            scripted_boxes boxes({QMessageBox::No});
            w->ai_cancel_jobs();
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Cancel Processing?"));
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("Do you really want to ignore the result of the AI processing?"));
        }
        QVERIFY(w->ai_processing_locked);
        QVERIFY(!w->running_ai_jobs[0]->cancelled);
        {
            scripted_boxes boxes({QMessageBox::Yes});
            w->ai_cancel_jobs();
        }
        QVERIFY(!w->ai_processing_locked);
        QVERIFY(w->create_button->isEnabled() && w->edit_button->isEnabled());
        QCOMPARE(w->running_ai_jobs.size(), size_t(2));
        QVERIFY(w->running_ai_jobs[0]->cancelled && w->running_ai_jobs[1]->cancelled);
    }

    void tabs_carry_their_own_slot_settings()
    {
        auto w = bl::test::make_main_window();
        w->api_service.model_infos = {{"m", model("M", "x", 3)}};
        w->update_model_list();
        widget_reference* ref1 = w->ref_bar->slotAt(0);
        ref1->loadImageFromData(png(40, 30), "one.png");
        QTRY_VERIFY(ref1->hasImage());
        w->prompt_box->addVariant(); // tab B, active
        w->prompt_box->setActiveVariant(0);

        // Tab A: ref1 off with a crop; switching writes A's map from the slots.
        ref1->setButtonEyeChecked(false);
        ref1->rect_crop.rect = QRectF(0.1, 0.2, 0.5, 0.5);
        w->prompt_box->setVariantPictureVariants(1, {});
        w->prompt_box->setActiveVariant(1);
        const auto a = w->prompt_box->getVariantPictureVariants(0);
        QVERIFY(a.contains("ref1") && !a["ref1"].active);
        QCOMPARE(a["ref1"].rectCrop, QRectF(0.1, 0.2, 0.5, 0.5));
        // B does not know ref1: eye on, full crop.
        QVERIFY(ref1->isEyeChecked());
        QCOMPARE(ref1->rect_crop.rect, QRectF(0, 0, 1, 1));
        // Back to A: its settings return.
        w->prompt_box->setActiveVariant(0);
        QVERIFY(!ref1->isEyeChecked());
        QCOMPARE(ref1->rect_crop.rect, QRectF(0.1, 0.2, 0.5, 0.5));
    }

    void a_picture_past_the_limit_arrives_off_in_every_tab()
    {
        auto w = bl::test::make_main_window();
        w->api_service.model_infos = {{"wide", model("Wide", "x", 2)}, {"one", model("One", "x", 1)}};
        w->update_model_list();
        w->set_ai_model("one", "One");
        w->ref_bar->slotAt(0)->loadImageFromData(png(40, 30), "one.png");
        QTRY_VERIFY(w->ref_bar->slotAt(0)->hasImage());
        w->prompt_box->addVariant();
        w->prompt_box->addVariant(); // tab C active
        w->prompt_box->setActiveVariant(1);
        w->ref_bar->slotAt(1)->loadImageFromData(png(40, 30), "two.png");
        QTRY_VERIFY(w->ref_bar->slotAt(1)->hasImage());
        QVERIFY(!w->ref_bar->slotAt(1)->isEyeChecked());
        for (int i = 0; i < 3; ++i) {
            const auto map = w->prompt_box->getVariantPictureVariants(i);
            QVERIFY2(map.contains("ref2") && !map["ref2"].active, qPrintable(QString::number(i)));
            QCOMPARE(map["ref2"].rectCrop, QRectF(0, 0, 1, 1));
        }
    }

    void annotations_are_offered_only_with_marks()
    {
        auto w = bl::test::make_main_window();
        w->api_service.model_infos = {{"m", model("M", "x", 2)}};
        w->update_model_list();
        w->ref_bar->slotAt(1)->loadImageFromData(png(40, 30), "two.png");
        QTRY_VERIFY(w->ref_bar->slotAt(1)->hasImage());
        QImage layer(8, 8, QImage::Format_ARGB32);
        layer.fill(qRgba(10, 20, 30, 40));
        w->drawing_layer = vel::image_unified<vel::image_crossbreed>(layer);
        w->update_prompt_references();
        QCOMPARE(w->prompt_box->editor()->references(), (QList<QString>{"main", "ref2"}));
        layer.setPixel(7, 7, qRgba(255, 0, 0, 255));
        w->drawing_layer = vel::image_unified<vel::image_crossbreed>(layer);
        w->update_prompt_references();
        QCOMPARE(w->prompt_box->editor()->references(), (QList<QString>{"main", "ref2", "annotations"}));
    }
};

BL_TEST_MAIN(test_window_models)
#include "test_window_models.moc"
