/*
 * Shows the visualizer widget filled from a fake relay and saves a picture of it. The picture is
 * taken only after the last cell and the categories have loaded, and a brightness check rejects
 * one that is nearly all dark.
 */
#include "bl_test_main.h"
#include "screenshot_support.h"
#include "x11_root_property.h"

#include "assistant/VisualizerWidget.h"

#include "fake_relay.h"
#include "fake_relay_visualizer.h"
#include "ai/prompt_visualizer_service.h"

#include <QListWidget>
#include <QSettings>

class test_visualizer_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }

    void browsing()
    {
        bl::test::fake_relay relay("/relay");
        bl::test::fake_relay_visualizer ideas(relay);
        relay.set_credentials("token-A", "license-B");
        // Eleven ideas fill the widget exactly: the first becomes the current one and the other
        // ten take cells 0 to 9.
        QStringList ids;
        for (int i = 1; i <= 11; ++i)
            ids << QString("idea-%1").arg(i);
        for (const QString& id : ids + QStringList{"cat-1", "dog-1", "beach-1"})
            ideas.add_idea(id, "prompt");
        ideas.similar_ids = ids;
        vel::api_proxy::prompt_visualizer_service service;
        service.init(relay.base_url() + "/vis");
        service.auth_token = "token-A";
        service.auth_id = "license-B";
        // A stored last idea would be restored instead of the first of the answer.
        QSettings().clear();

        VisualizerWidget w(&service);
        w.setWindowTitle("Visual Inspiration");
        w.updateActionButtonPrices(3, 1);
        w.resize(960, 860);
        w.move(40, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(!w.cellPixmap(9).isNull());
        QTRY_COMPARE(w.categoryList()->count(), 3);
        // Leaves time for the remaining thumbnails and repaints, which the two waits above do not
        // cover.
        QTest::qWait(300);
        const QImage shot = screenshot::pictureOf({&w});
        const QString path = screenshot::save(shot, "visualizer_widget");
        QVERIFY(!path.isEmpty());
        qInfo("Visualizer screenshot: %s", qPrintable(path));
        QVERIFY(screenshot::brightShare(shot) > 0.002);
    }
};

BL_SCREENSHOT_TEST_MAIN(test_visualizer_screenshot)
#include "test_visualizer_screenshot.moc"
