/*
 * Renders the about box and the settings dialog in real windows, saves the pictures and checks
 * their brightness roughly. Both tests wait for the window to be exposed before they take the
 * picture. The saved path goes to the log so that a person can look at the result.
 */
#include "screenshot_support.h"

#include "app/dialog_settings.h"
#include "window_fixture.h"

#include "vel/ui/message_box.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QDir>
#include <QFontDatabase>
#include <QScreen>


class test_dialog_settings_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }

    void about_box()
    {
        auto window = bl::test::make_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QImage shot;
        // Runs while open_about_box has the dialog open, the one moment at which it can be
        // photographed. A failing QVERIFY in here leaves just the lambda; the null check on shot
        // afterwards ends the test.
        vel::message_box::scripted_answer = [&shot](QDialog* about) {
            QVERIFY(QTest::qWaitForWindowExposed(about));
            QTest::qWait(100);
            shot = screenshot::pictureOf(*about);
        };
        window->open_about_box();
        // The lambda refers to the local shot, so the hook has to be cleared before this function
        // ends.
        vel::message_box::scripted_answer = nullptr;
        QVERIFY(!shot.isNull());
        const QString path = screenshot::save(shot, "about_box");
        QVERIFY(!path.isEmpty());
        qInfo("About box screenshot: %s", qPrintable(path));
        QVERIFY(screenshot::brightShare(shot, 140) > 0.005);
    }

    void dialog()
    {
        vel::api_proxy::model_catalogue models;
        // Indexing the catalogue with a new id creates the entry, which the two lines then fill.
        const auto add = [&models](const QString& id, const QString& name, const QString& vendor) {
            models[id].display_name = name;
            models[id].model_vendor_id = vendor;
        };
        add("g1", "Gemini Flash Image", "google");
        add("o1", "GPT Image", "openai");
        add("s1", "Seedream", "bytedance");
        add("b1", "Flux Kontext Pro", "bfl");
        // Leaves one model switched off, so the picture shows both checkbox states.
        QSet<QString> disabled{"b1"};
        SettingsDialogParameters parameters;
        parameters.available_models = &models;
        parameters.ai_models_disabled = &disabled;
        dialog_settings dialog(parameters, nullptr);
        dialog.custom_background_color = QColor(ui_color::view_custom);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);

        const QImage shot = screenshot::pictureOf(dialog);
        const QString path = screenshot::save(shot, "dialog_settings");
        QVERIFY(!path.isEmpty());
        qInfo("Settings dialog screenshot: %s", qPrintable(path));

        // Dark panel with legible text, and the custom colour on its swatch.
        QVERIFY2(screenshot::darkShare(shot, 80) > 0.7, qPrintable(QString::number(screenshot::darkShare(shot, 80))));
        QVERIFY(screenshot::brightShare(shot, 140) > 0.005);
        // The centre pixel is compared, away from borders that may have another colour.
        const QImage swatch = dialog.color_button->grab().toImage();
        QCOMPARE(swatch.pixelColor(swatch.rect().center()), QColor(ui_color::view_custom));
    }
};

BL_SCREENSHOT_TEST_MAIN(test_dialog_settings_screenshot)
#include "test_dialog_settings_screenshot.moc"
