/*
 * Checks what the main window writes to QSettings and what it reads back from there at its start.
 * Each case hands a map of stored values to a new window and compares either the keys on disk or
 * the state of the window. Full saving is held back by the global flag lc_dont_save_settings,
 * which is cleared in a deferred start-up step, so cases that rely on a full save wait for the
 * flag first.
 */
#include "bl_test_main.h"
#include "window_fixture.h"

#include "dam/thumbnail_button_events.h"
#include "dam/widget_thumbnail.h"

#include "vel/core/global_storage.h"
#include "vel/ui/native_button_combobox.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Leaves three keys out of the comparison and sorts the rest, so a case can compare the result
// with a plain list.
QStringList stored_keys()
{
    QSettings settings;
    QStringList keys = settings.allKeys();
    keys.removeAll(QStringLiteral("start_tour"));
    keys.removeAll(QStringLiteral("relay_base_url"));
    keys.removeAll(QStringLiteral("connector_base_url"));
    keys.sort();
    return keys;
}
} // namespace

class test_window_settings : public QObject
{
    Q_OBJECT

private slots:
    void saving_waits_for_the_first_deferred_step()
    {
        auto window = bl::test::make_main_window({{"dir_save", "/tmp/project"}});
        // Removed after the window is built, so that the key can be present later only if a save
        // wrote it.
        QSettings().remove(QStringLiteral("header_height"));
        window->save_settings();
        // The flag is still set here, so the save adds no key and the stored folder stays as it
        // was.
        QCOMPARE(stored_keys(), QStringList{QStringLiteral("dir_save")});
        QCOMPARE(QSettings().value("dir_save").toString(), QStringLiteral("/tmp/project"));

        // From the first deferred step on, the window saves everything.
        using bool_store = vel::global_storage<std::string, bool>;
        // The default of false counts an absent flag as cleared.
        QTRY_VERIFY_WITH_TIMEOUT(!bool_store::get("lc_dont_save_settings", false), 5000);
        window->save_settings();
        const QStringList keys = stored_keys();
        for (const char* key : {"settings_file_last_image", "project_folder_previous", "gen_aspect_ratio",
                                "current_ai_model_id", "header_height", "last_manually_selected_category"})
            QVERIFY2(keys.contains(QLatin1String(key)), key);
    }

    // The file the view showed when the window closed is shown at the next start, even when the
    // folder's own last file is gone.
    void last_image_comes_back()
    {
        QTemporaryDir dir;
        // The two pictures differ in size, so a width of 30 later proves that b.png itself was
        // loaded and not a.png.
        const QString shown = bl::test::write_png(dir.filePath("b.png"), {30, 20});
        bl::test::write_png(dir.filePath("a.png"), {10, 10});
        {
            auto window = bl::test::make_window_on_folder(dir.path());
            QTRY_COMPARE(window->folder().local_row_tiles().size(), 2);
            QTRY_VERIFY(window->image_view().ready());
            // The row is in name order, so index 1 is b.png.
            QTest::mouseClick(window->folder().local_row_tiles()[1]->click_area(), Qt::LeftButton);
            QCOMPARE(window->image_view().shown_file(), QFileInfo(shown).absoluteFilePath());
            using bool_store = vel::global_storage<std::string, bool>;
            // Closing earlier would skip the full save, and the shown file would not reach the
            // settings.
            QTRY_VERIFY(!bool_store::get("lc_dont_save_settings", false));
            window->close();
        }
        QCOMPARE(QSettings().value("settings_file_last_image").toString(),
                 QFileInfo(shown).absoluteFilePath());

        QVariantMap stored = bl::test::folder_settings(dir.path());
        stored.insert("settings_file_last_image", QFileInfo(shown).absoluteFilePath());
        // This file does not exist, so b.png has to come back through settings_file_last_image.
        stored.insert("image_loaded", dir.filePath("gone.png"));
        auto again = bl::test::make_main_window(stored);
        QCOMPARE(again->image_view().shown_file(), QFileInfo(shown).absoluteFilePath());
        QCOMPARE(again->image_view().image().width(), 30);
    }

    // A stored entry that names a file stands for its folder, and equal folders are kept once, at
    // the place of the first. Here the file a.png, the folder and the folder with a trailing slash
    // all become the one folder, and /no/such/place/b.png becomes /no/such/place although nothing
    // exists there: four entries give two.
    void recent_folders_are_normalised()
    {
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).absolutePath();
        QFile file(folder + "/a.png");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QStringList stored{folder + "/a.png", folder, folder + "/", QStringLiteral("/no/such/place/b.png")};
        QCOMPARE(MainWindow::normalised_recent_folders(stored),
                 (QStringList{folder, QStringLiteral("/no/such/place")}));

        // The same list given as a stored value must come out normalised from the window's start
        // too.
        auto window = bl::test::make_main_window({{QStringLiteral("project_folder_previous"), stored}});
        QCOMPARE(window->folder().recent_project_folders(), (QStringList{folder, QStringLiteral("/no/such/place")}));
    }

    // Each row stores only the keys it is about; for the aspect ratio and the view background, the
    // test then expects the default where the key is absent.
    void stored_values_read_back_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::newRow("zero ratio part ignored") << QVariantMap{{"gen_aspect_ratio", QPoint(0, 9)}};
        QTest::newRow("negative ratio part ignored") << QVariantMap{{"gen_aspect_ratio", QPoint(16, -9)}};
        QTest::newRow("ratio taken") << QVariantMap{{"gen_aspect_ratio", QPoint(16, 9)}};
        // The empty id must be dropped, which leaves m1 and m2.
        QTest::newRow("no empty model id")
            << QVariantMap{{"ai_models_disabled", QVariantList{QString(), QStringLiteral("m1"), QStringLiteral("m2")}}};
        QTest::newRow("colour names") << QVariantMap{{"view_background_color", QStringLiteral("red")},
                                                     {"view_background_color_custom", QStringLiteral("#00ff00")}};
        QTest::newRow("colour values") << QVariantMap{{"view_background_color", QColor(1, 2, 3)}};
    }

    // One body serves all rows: it works out the expected state from the stored map itself, so a
    // new row needs no code of its own unless it brings a new key.
    void stored_values_read_back()
    {
        QFETCH(QVariantMap, stored);
        auto window = bl::test::make_main_window(stored);
        const QPoint ratio = stored.value("gen_aspect_ratio").toPoint();
        // A ratio counts only if both parts are above zero: (16, 9) is taken and captioned 16:9,
        // while (0, 9), (16, -9) and a missing value all read back as (0, 0).
        if (ratio.x() > 0 && ratio.y() > 0) {
            QCOMPARE(window->generation().aspect_ratio(), ratio);
            QCOMPARE(window->header().aspect_combo()->caption, QStringLiteral("16:9"));
        } else {
            QCOMPARE(window->generation().aspect_ratio(), QPoint(0, 0));
        }
        if (stored.contains("ai_models_disabled"))
            QCOMPARE(window->generation().disabled_models(), (QSet<QString>{QStringLiteral("m1"), QStringLiteral("m2")}));
        if (stored.contains("view_background_color")) {
            const QVariant v = stored.value("view_background_color");
            // A colour may be stored as a name or as a QColor. The text "red" is parsed by QColor,
            // and QColor(1, 2, 3) is taken out of the variant as it is.
            const QColor expected = v.typeId() == QMetaType::QString ? QColor(v.toString()) : v.value<QColor>();
            QCOMPARE(window->image_view().background(), expected);
        } else {
            QCOMPARE(window->image_view().background(), QColor(ui_color::view_default));
        }
        if (stored.contains("view_background_color_custom"))
            QCOMPARE(window->image_view().custom_background(), QColor(0, 255, 0));
    }
};

BL_TEST_MAIN(test_window_settings)
#include "test_window_settings.moc"
