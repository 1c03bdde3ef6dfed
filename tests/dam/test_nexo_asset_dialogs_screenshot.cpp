/*
 * Opens the rename and delete dialogs from a tile's menu and saves a picture of each. Two hooks do
 * the work: the menu hook picks the entry, and the fixture's other_dialog takes the picture while
 * the dialog is up.
 */
#include "nexo_fetch_fixture.h"
#include "screenshot_support.h"
#include "vel/ui/message_box.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTest>

using namespace bl::test;

// Pictures of the rename and delete dialogs of the asset bar's tile menu, for review.
class test_nexo_asset_dialogs_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }
    void rename_and_delete_dialogs();
};

void test_nexo_asset_dialogs_screenshot::rename_and_delete_dialogs()
{
    nexo_fetch_fixture f;
    // The capabilities are set before open() so that the first listing already carries them.
    f.dam.add("a1", "harbour at dusk.jpg", "1").capabilities =
        QJsonObject{{"canRenameAsset", true}, {"canDeleteAsset", true}};
    f.open();
    QStringList saved;
    f.other_dialog = [&saved](QDialog* d) {
        // Runs the event loop briefly so that the dialog can paint before it is captured.
        QTest::qWait(50);
        const QImage picture = screenshot::pictureOf(*d);
        // A failed check in here leaves just the lambda, so nothing is added to saved and the
        // count below fails as well.
        QVERIFY(!picture.isNull());
        QVERIFY(screenshot::darkShare(picture) > 0.5);
        saved << screenshot::save(picture, d->windowTitle().startsWith("Rename") ? "nexo_rename_asset"
                                                                                 : "nexo_delete_asset");
    };
    for (const QString& entry : {QStringLiteral("Rename Asset…"), QStringLiteral("Delete Asset…")}) {
        // The text must match exactly, ellipsis included. Without a match the hook returns null
        // and no entry is chosen.
        vel::message_box::scripted_menu_answer = [entry](QMenu* menu) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->text() == entry)
                    return a;
            return nullptr;
        };
        f.bar->show_menu(f.tile("a1"), QPoint(10, 10));
    }
    // The hook is global and would otherwise answer menus opened later.
    vel::message_box::scripted_menu_answer = nullptr;
    QCOMPARE(saved.size(), 2);
    for (const QString& path : saved)
        QVERIFY2(!path.isEmpty(), "screenshot not written");
    qInfo() << saved;
}

BL_SCREENSHOT_TEST_MAIN(test_nexo_asset_dialogs_screenshot)
#include "test_nexo_asset_dialogs_screenshot.moc"
