/*
 * Draws two system prompt widgets of one manager in a single window, one with its popup list open
 * and one with its editor open, saves the picture and checks its tones. Two prompts are written to
 * a temporary folder and the selected id to an ini file before the manager is built on them. The
 * window must be on screen before the popup opens, and both must be exposed before the picture is
 * taken.
 */
#include "bl_test_main.h"
#include "screenshot_support.h"
#include "x11_root_property.h"

#include "assistant/SystemPromptFileStore.h"
#include "assistant/SystemPromptManager.h"
#include "assistant/SystemPromptWidget.h"
#include "assistant/SystemTextEdit.h"

#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

class test_system_prompt_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }

    // The picker with its popup open beside a second one with the editor open.
    void pickerAndEditor()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
        {
            vel::SystemPromptFileStore store;
            QVERIFY(store.setStoragePath(dir.filePath("p")));
            QVERIFY(store.upsert({"a", "Photographic", "Describe lighting and lens."}));
            QVERIFY(store.upsert({"b", "Watercolour", "Soft edges, paper texture."}));
        }
        // Uses the same key that the manager gets below, so the first prompt is the selected one.
        settings.setValue("k", "a");
        SystemPromptManager manager(&settings, "k", dir.filePath("p"), QString());

        QWidget window;
        window.setWindowTitle("Image System Prompt");
        window.setObjectName("canvas");
        // The rule names the object, so the colour applies to this window and is not passed on to
        // the widgets inside it.
        window.setStyleSheet(QString("QWidget#canvas{background-color:%1;}").arg(ui_color::css(ui_color::canvas)));
        window.setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(30);
        SystemPromptWidget* picker = manager.createWidget(&window);
        SystemPromptWidget* editor = manager.createWidget(&window);
        layout->addWidget(picker);
        // The stretch gives the spare height to the widget with the open editor.
        layout->addWidget(editor, 1);
        editor->openEditorForEdit("b");
        window.resize(420, 360);
        window.move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        picker->combo()->showPopup();
        // The popup is waited for separately and handed to pictureOf() beside the window.
        QVERIFY(QTest::qWaitForWindowExposed(picker->combo()->popup));
        QTest::qWait(200);

        const QImage shot = screenshot::pictureOf({&window, picker->combo()->popup});
        const QString path = screenshot::save(shot, "system_prompt_widget");
        QVERIFY(!path.isEmpty());
        qInfo("System prompt widget screenshot: %s", qPrintable(path));
        QVERIFY(screenshot::darkShare(shot) > 0.7);
        QVERIFY(screenshot::brightShare(shot) > 0.002);
        picker->combo()->hidePopup();
    }
};

BL_SCREENSHOT_TEST_MAIN(test_system_prompt_screenshot)
#include "test_system_prompt_screenshot.moc"
