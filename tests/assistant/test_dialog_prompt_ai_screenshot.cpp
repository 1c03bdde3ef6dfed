/*
 * Renders the prompt assistant dialog with a stored system prompt, a command and a result, saves
 * the picture and checks its tones. The prompt goes through files in a temporary folder and the
 * selection through an ini file, so both are written before the dialog is built on the same two
 * places.
 */
#include "bl_test_main.h"
#include "screenshot_support.h"
#include "x11_root_property.h"

#include "assistant/DialogPromptAI.h"
#include "assistant/SystemPromptFileStore.h"

#include <QSettings>
#include <QTemporaryDir>

class test_dialog_prompt_ai_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }

    void dialog()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
        {
            // The store goes out of scope before the dialog is built, so the prompt can reach the
            // dialog only through the folder.
            vel::SystemPromptFileStore store;
            QVERIFY(store.setStoragePath(dir.filePath("assistant")));
            QVERIFY(store.upsert({"sp", "Cinematic", "Write one paragraph with camera and light."}));
        }
        settings.setValue("assistant_system_prompt/selected_id", "sp");
        DialogPromptAI d(nullptr, "txt-writer", {{"txt-writer", "Writer"}, {"txt-editor", "Editor"}}, &settings,
                         dir.filePath("assistant"));
        d.setModelTokenPrices({{"txt-writer", 2}});
        d.setCommandText("A fox in the snow at dawn");
        d.setResultText("A red fox steps through fresh snow at dawn, low golden light, shallow depth of field.");
        d.resize(520, 620);
        d.move(40, 40);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::qWait(200);
        const QImage shot = screenshot::pictureOf({&d});
        const QString path = screenshot::save(shot, "dialog_prompt_ai");
        QVERIFY(!path.isEmpty());
        qInfo("AI prompt assistant screenshot: %s", qPrintable(path));
        // The dark theme must cover over 70 percent, yet an evenly dark picture fails the next
        // check for bright parts.
        QVERIFY(screenshot::darkShare(shot) > 0.7);
        QVERIFY(screenshot::brightShare(shot) > 0.002);
    }
};

BL_SCREENSHOT_TEST_MAIN(test_dialog_prompt_ai_screenshot)
#include "test_dialog_prompt_ai_screenshot.moc"
