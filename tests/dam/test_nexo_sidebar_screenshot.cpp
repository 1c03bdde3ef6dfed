/*
 * Renders the sidebar and its rename dialog from a scripted DAM and saves three pictures. The
 * folder tree is filled first, then pictured alone, then together with the open picker, and the
 * dialog comes last. Each picture waits until its window is exposed and a little longer, and each
 * saved path goes to the test log.
 */
#include "nexo_listing_fixture.h"
#include "dam/nexo_sidebar.h"
#include "screenshot_support.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QDialog>
#include <QTest>

using namespace bl::test;

// Pictures of the sidebar with its DAM picker open, and of the rename dialog, for review.
class test_nexo_sidebar_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(12); }

    void sidebar_with_picker()
    {
        listing_fixture f;
        f.dam.folders["root"] = {folder_names({"Campaigns", "Docs", "Product shots 2024"}), 3};
        f.dam.folders["id-Docs"] = {folder_names({"2023", "2024"}), 1};
        f.open();
        QTRY_VERIFY(f.store().is_open_folder_complete());
        // Reading and expanding a second level puts 2023 and 2024 below Docs in the picture.
        f.store().read_folder("id-Docs", false);
        f.store().set_folder_expanded("id-Docs", true);
        QTRY_VERIFY(!f.store().is_tree_loading());
        nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(":/images/arrow_left.png"),
                             QImage(":/images/arrow_right.png"), QFont());
        sidebar.resize(210, 520);
        sidebar.move(40, 40);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QTest::qWait(200);
        const QString tree_path = screenshot::save(screenshot::pictureOf(sidebar), "nexo_sidebar_tree");
        QVERIFY(!tree_path.isEmpty());
        qInfo("Sidebar tree screenshot: %s", qPrintable(tree_path));
        sidebar.open_provider_picker();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.picker()->popup));
        QTest::qWait(200);
        const QImage shot = screenshot::pictureOf({&sidebar, sidebar.picker()->popup});
        const QString path = screenshot::save(shot, "nexo_sidebar");
        QVERIFY(!path.isEmpty());
        qInfo("Sidebar screenshot: %s", qPrintable(path));
        // The picture has to be mostly dark and still hold some bright pixels, so an evenly dark
        // picture fails as well.
        QVERIFY(screenshot::darkShare(shot, 70) > 0.7);
        QVERIFY(screenshot::brightShare(shot, 120) > 0.002);
        sidebar.picker()->hidePopup();

        QImage dialog_shot;
        // The dialog is only at hand while rename_connection runs, so its picture is taken in this
        // callback. A failed QVERIFY in here leaves just the lambda, and the test body carries on.
        vel::message_box::scripted_answer = [&](QDialog* d) {
            QVERIFY(QTest::qWaitForWindowExposed(d));
            QTest::qWait(100);
            dialog_shot = screenshot::pictureOf(*d);
        };
        sidebar.rename_connection("a1", "Archive");
        // The callback refers to the local dialog_shot, so it may not stay set beyond this
        // function.
        vel::message_box::scripted_answer = nullptr;
        const QString dialog_path = screenshot::save(dialog_shot, "nexo_connection_name");
        QVERIFY(!dialog_path.isEmpty());
        qInfo("Rename dialog screenshot: %s", qPrintable(dialog_path));
    }
};

BL_SCREENSHOT_TEST_MAIN(test_nexo_sidebar_screenshot)
#include "test_nexo_sidebar_screenshot.moc"
