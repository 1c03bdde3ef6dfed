/*
 * Opens two dialogs from the main window's own buttons, saves a picture of each and checks that it
 * is mostly dark. The first dialog is caught through the message box hook while it is open; the
 * second is a window that fills itself from a fake relay. The theme is applied once, before any
 * window exists.
 */
#include "screenshot_support.h"

#include "fake_relay.h"
#include "fake_relay_visualizer.h"
#include "app/service_urls.h"
#include "window_fixture.h"

#include "assistant/SystemPromptFileStore.h"
#include "assistant/SystemPromptManager.h"
#include "prompt_ui/PromptBox.h"

#include "vel/ui/message_box.h"

class test_launchers_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }

    // The Image System Prompt dialog under the prompt box, with its inline editor open.
    void image_system_prompt_dialog()
    {
        auto window = bl::test::make_main_window();
        // The prompt has to be in the store before its id is selected in the settings, and the
        // refresh then makes the manager read that selection.
        QVERIFY(window->library().image_system_prompts()->store()->upsert({"p1", "Film look", "35 mm film grain"}));
        window->settings().setValue("image_system_prompts/selected_id", "p1");
        window->library().image_system_prompts()->refreshFromSettings();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QImage shot;
        QRect dialog_rect;
        // The picture is taken in here because the dialog is open only while the click below is
        // being handled. A failing QVERIFY leaves just this lambda, not the test; shot then stays
        // null and the check after the click fails.
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QTest::qWait(150);
            shot = screenshot::pictureOf(QList<QWidget*>{window.get(), dialog});
            dialog_rect = dialog->frameGeometry();
        };
        window->header().prompt_box()->actionButton(vel::PromptBox::ActionButton::PromptSettings)->click();
        // The hook outlives this test and the lambda refers to its local variables, so it is
        // cleared before any check that could return early.
        vel::message_box::scripted_answer = nullptr;
        QVERIFY(!shot.isNull());
        const QString path = screenshot::save(shot, "image_system_prompt_dialog");
        QVERIFY(!path.isEmpty());
        qInfo("Image System Prompt screenshot: %s", qPrintable(path));
        // The picture is already saved at this point, so it can be looked at when the check fails.
        QVERIFY(screenshot::darkShare(shot) > 0.6);
        QVERIFY(!dialog_rect.isEmpty());
    }

    void visual_inspiration_window()
    {
        // The relay and its visualizer are declared before the window, so they are destroyed after
        // it and can answer for as long as it lives.
        bl::test::fake_relay relay("/relay");
        bl::test::fake_relay_visualizer vis(relay);
        vis.category_groups = {bl::test::fake_relay_visualizer::category_group("Ideas", {{"Animals", "idea-1"}})};
        QStringList ids;
        for (int i = 1; i <= 11; ++i) {
            ids << QString("idea-%1").arg(i);
            vis.add_idea(ids.last(), "an idea");
        }
        // Everything but the first idea, so idea-2 to idea-11: ten similar ones for idea-1, the
        // one in the category.
        vis.similar_ids = ids.mid(1);
        auto window = bl::test::make_main_window({{QLatin1String(relay_base_url_key), relay.base_url()}});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->library().visual_inspiration_button_widget()->click();
        QDialog* dialog = window->library().visualizer_window();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Being exposed says nothing about content that is still loading, so a fixed time is given
        // for the relay's answers to arrive and be drawn.
        QTest::qWait(1500);
        const QImage shot = screenshot::pictureOf(*dialog);
        const QString path = screenshot::save(shot, "visual_inspiration_window");
        QVERIFY(!path.isEmpty());
        qInfo("Visual Inspiration screenshot: %s", qPrintable(path));
        QVERIFY(screenshot::darkShare(shot) > 0.6);
    }
};

BL_SCREENSHOT_TEST_MAIN(test_launchers_screenshot)
#include "test_launchers_screenshot.moc"
