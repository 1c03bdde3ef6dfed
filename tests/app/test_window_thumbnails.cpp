#include "bl_test_main.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "thumbnail_bar_icon.h"
#include "widget_thumbnail.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/ui/label.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {

void write_png(const QString& path, const QDateTime& modified = {})
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
    if (modified.isValid()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

QStringList row_names(MainWindow& window)
{
    QStringList names;
    for (widget_thumbnail* tile : window.local_row_tiles())
        names << QFileInfo(tile->path).fileName();
    return names;
}

// A window on a folder; deliveries of the real loader are dropped so a test hands them in itself.
std::unique_ptr<MainWindow> window_on(const QString& folder)
{
    auto window = bl::test::make_main_window();
    window->newcomer_timer.stop();
    window->project_folder = folder;
    window->set_newcomer_detector_path(folder);
    window->update_thumbnail_bar();
    window->thumbnail_loader->cancel_pending();
    return window;
}

vel::image_unified<vel::image_freeimage> delivered(const QString& rating = {})
{
    vel::image_unified<vel::image_freeimage> image;
    if (!rating.isNull())
        image.exif_tags.insert(QStringLiteral("Rating"), rating);
    return image;
}

} // namespace

class test_window_thumbnails : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        widget_thumbnail::widget_thumbnail_selected = nullptr;
        widget_thumbnail::widget_thumbnail_newest_selected = nullptr;
    }

    void rebuild_keeps_unchanged_tiles()
    {
        QTemporaryDir dir;
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        write_png(dir.filePath("a.png"), base.addSecs(30));
        write_png(dir.filePath("b.png"), base.addSecs(10));
        write_png(dir.filePath("c.png"), base.addSecs(20));
        QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
        auto window = window_on(dir.path());
        QCOMPARE(row_names(*window), QStringList({"a.png", "b.png", "c.png"}));
        const QList<widget_thumbnail*> before = window->local_row_tiles();

        // A new order only moves the same tiles.
        QSettings().setValue("thumbnail_sorting", "modification");
        window->update_thumbnail_bar();
        QCOMPARE(row_names(*window), QStringList({"a.png", "c.png", "b.png"}));
        QList<widget_thumbnail*> after = window->local_row_tiles();
        QCOMPARE(QSet<widget_thumbnail*>(after.begin(), after.end()),
                 QSet<widget_thumbnail*>(before.begin(), before.end()));
        QVERIFY(window->local_thumbnail_layout->itemAt(3)->spacerItem());

        // A new file adds one tile, a deleted one takes its tile away; the others stay.
        QSettings().setValue("thumbnail_sorting", "name");
        write_png(dir.filePath("d.png"));
        QVERIFY(QFile::remove(dir.filePath("b.png")));
        window->update_thumbnail_bar();
        QCOMPARE(row_names(*window), QStringList({"a.png", "c.png", "d.png"}));
        after = window->local_row_tiles();
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], before[2]);

        // Without a folder the row keeps what it shows.
        window->project_folder.clear();
        window->update_thumbnail_bar();
        QCOMPARE(window->local_row_tiles(), after);
    }

    void delivery_sets_rating_and_icon_follows_pending_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("rating");
        QTest::newRow("digit") << "3" << 3;
        QTest::newRow("not a number") << "x" << 0;
        QTest::newRow("no tag keeps the rating") << QString() << 4;
    }
    void delivery_sets_rating_and_icon_follows_pending()
    {
        QFETCH(QString, tag);
        QFETCH(int, rating);
        QTemporaryDir dir;
        write_png(dir.filePath("a.png"));
        write_png(dir.filePath("b.png"));
        auto window = window_on(dir.path());
        QCOMPARE(window->pending_thumbnails.size(), 2);
        QVERIFY(window->local_bar_icon->is_busy());
        widget_thumbnail* tile = window->local_row_tiles().first();
        tile->star_rating = 4;

        window->handle_loaded_thumbnail(delivered(tag), tile->path, QSize(800, 600));
        QCOMPARE(tile->star_rating, rating);
        QCOMPARE(tile->full_size, QSize(800, 600));
        QVERIFY(tile->load_failed);
        QCOMPARE(window->thumbnail_ratings.contains(tile->path), !tag.isNull());
        QVERIFY(window->local_bar_icon->is_busy());

        window->handle_loaded_thumbnail(delivered(), window->local_row_tiles().last()->path, QSize());
        QVERIFY(window->pending_thumbnails.isEmpty());
        QVERIFY(!window->local_bar_icon->is_busy());
    }

    void newcomers_open_once()
    {
        QTemporaryDir dir;
        write_png(dir.filePath("old.png"));
        auto window = window_on(dir.path());
        // Remember mode never opens.
        QVERIFY(window->main_view_file.isEmpty());
        QVERIFY(window->newcomer_timer.isActive());
        QCOMPARE(window->newcomer_timer.interval(), 1000);
        window->newcomer_timer.stop();

        QFile(dir.filePath("empty.png")).open(QIODevice::WriteOnly);
        window->newcomer_detector(false);
        QVERIFY(window->main_view_file.isEmpty());
        // Listed, though never a newcomer while it is empty.
        window->update_thumbnail_bar();
        QCOMPARE(row_names(*window), QStringList({"empty.png", "old.png"}));

        write_png(dir.filePath("new2.png"));
        write_png(dir.filePath("new1.png"));
        window->newcomer_detector(false);
        QCOMPARE(window->main_view_file, QFileInfo(dir.filePath("new1.png")).absoluteFilePath());
        QCOMPARE(row_names(*window), QStringList({"empty.png", "new1.png", "new2.png", "old.png"}));
        // Nothing new: nothing else opens.
        window->main_view_file.clear();
        window->newcomer_detector(false);
        QVERIFY(window->main_view_file.isEmpty());
    }

    void marks_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("anchor_in_row");
        QTest::addColumn<QList<bool>>("marks");
        const auto shift = int(Qt::ShiftModifier);
        const auto both = int(Qt::ShiftModifier | Qt::ControlModifier);
        QTest::newRow("shift 2 to 5") << shift << true << QList<bool>{false, false, true, true, true, true, false};
        QTest::newRow("shift and ctrl keep") << both << true << QList<bool>{true, false, true, true, true, true, false};
        QTest::newRow("anchor elsewhere") << shift << false << QList<bool>{true, false, false, false, false, false, false};
    }
    void marks()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, anchor_in_row);
        QFETCH(QList<bool>, marks);
        QTemporaryDir dir;
        for (int i = 0; i < 7; ++i)
            write_png(dir.filePath(QString("%1.png").arg(i)));
        auto window = window_on(dir.path());
        const QList<widget_thumbnail*> row = window->local_row_tiles();
        row[0]->multi_edit_mark = true;
        widget_thumbnail cloud_tile(QStringLiteral("asset"));
        cloud_tile.set_entry_kind(widget_thumbnail::cloud);
        widget_thumbnail::widget_thumbnail_newest_selected = anchor_in_row ? row[2] : &cloud_tile;
        window->on_local_thumbnail_clicked(row[5], Qt::KeyboardModifiers(modifiers));
        QList<bool> got;
        for (widget_thumbnail* tile : row)
            got << tile->multi_edit_mark;
        QCOMPARE(got, marks);
    }

    void ctrl_toggles_and_selection_list()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 4; ++i)
            write_png(dir.filePath(QString("%1.png").arg(i)));
        auto window = window_on(dir.path());
        const QList<widget_thumbnail*> row = window->local_row_tiles();

        // No anchor and no selection: a Shift click changes nothing.
        window->on_local_thumbnail_clicked(row[3], Qt::ShiftModifier);
        QVERIFY(!row[3]->multi_edit_mark);

        window->on_local_thumbnail_clicked(row[1], Qt::ControlModifier);
        window->on_local_thumbnail_clicked(row[1], Qt::ControlModifier);
        QVERIFY(!row[1]->multi_edit_mark);
        QCOMPARE(widget_thumbnail::widget_thumbnail_newest_selected.data(), row[1]);

        row[2]->multi_edit_mark = true;
        row[3]->multi_edit_mark = true;
        window->assign_selected_thumbnail(row[3]);
        const auto selected = window->get_selected_thumbnails();
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected[0].data(), row[3]);
        QCOMPARE(selected[1].data(), row[2]);

        // A plain click clears the marks and shows the file.
        window->on_local_thumbnail_clicked(row[0], {});
        QVERIFY(!row[2]->multi_edit_mark);
        QCOMPARE(window->main_view_file, row[0]->path);
    }

    void gap_goes_to_nearer_tile_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("hit");
        QTest::newRow("first tile") << 10 << 10 << 0;
        QTest::newRow("left half of gap") << 89 << 10 << 0;
        QTest::newRow("right half of gap") << 90 << 10 << 1;
        QTest::newRow("last right edge") << 179 << 80 << 1;
        QTest::newRow("past the row") << 180 << 10 << -1;
        QTest::newRow("below") << 50 << 81 << -1;
    }
    void gap_goes_to_nearer_tile()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, hit);
        const QList<QRect> tiles{QRect(0, 0, 85, 81), QRect(95, 0, 85, 81)};
        QCOMPARE(MainWindow::tile_hit_by(tiles, QPoint(x, y)), hit);
    }

    void drawing_with_marks_asks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ok") << int(QMessageBox::Ok) << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
        QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
    }
    void drawing_with_marks_asks()
    {
        QFETCH(int, answer);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        write_png(dir.filePath("a.png"));
        write_png(dir.filePath("b.png"));
        auto window = window_on(dir.path());
        const QList<widget_thumbnail*> row = window->local_row_tiles();
        scripted_boxes boxes({QMessageBox::StandardButton(answer)});
        window->assign_selected_thumbnail(row[0]);
        QVERIFY(window->draw_bt_press_checks());
        QVERIFY(boxes.boxes.isEmpty());

        row[1]->multi_edit_mark = true;
        QCOMPARE(window->draw_bt_press_checks(), allowed);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Continue with single image edit?"));
        QCOMPARE(row[1]->multi_edit_mark, !allowed);
    }

    void breadcrumb()
    {
        QTemporaryDir dir;
        write_png(dir.filePath("a.png"));
        write_png(dir.filePath("b.png"));
        auto window = window_on(dir.path());
        auto text = [&] { return window->local_breadcrumb_label->property("label_full_text").toString(); };
        const QString folder = QDir::toNativeSeparators(QFileInfo(dir.path()).absoluteFilePath());

        window->update_local_breadcrumb();
        QCOMPARE(text(), "Local Assets > " + folder);
        window->hovered_thumbnail = window->local_row_tiles()[1];
        window->update_local_breadcrumb();
        QCOMPARE(text(), "Local Assets > " + folder + " > b.png");

        widget_thumbnail cloud_tile(dir.filePath("a.png"));
        cloud_tile.set_entry_kind(widget_thumbnail::cloud);
        window->hovered_thumbnail = &cloud_tile;
        window->main_view_file = QFileInfo(dir.filePath("a.png")).absoluteFilePath();
        window->update_local_breadcrumb();
        QCOMPARE(text(), "Local Assets > " + folder + " > a.png");
        window->main_view_file.clear();
        window->update_local_breadcrumb();
        QCOMPARE(text(), "Local Assets > " + folder);

        window->project_folder.clear();
        window->hovered_thumbnail = window->local_row_tiles()[1];
        window->update_local_breadcrumb();
        QCOMPARE(text(), QStringLiteral("Local Assets"));
    }

    void folder_check()
    {
        QTemporaryDir dir;
        auto window = bl::test::make_main_window();
        scripted_boxes boxes;
        window->ai_processing_locked = true;
        window->project_folder = dir.path();
        QVERIFY(window->validate_dir_save());
        QVERIFY(boxes.boxes.isEmpty());

        window->project_folder = dir.filePath("gone");
        QVERIFY(!window->validate_dir_save());
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("AI processing in progress"));

        window->ai_processing_locked = false;
        int dialogs = 0;
        boxes.other_dialog = [&](QDialog*) { ++dialogs; };
        QVERIFY(!window->validate_dir_save());
        QCOMPARE(dialogs, 1);
    }

    // The chosen folder is opened as any folder is: watched, first among the recents, and the
    // next dialog starts inside it with an empty name field.
    void chosen_folder_becomes_the_project_folder()
    {
        QTemporaryDir start;
        QTemporaryDir chosen;
        write_png(chosen.filePath("a.png"));
        auto window = bl::test::make_main_window();
        window->settings.setValue(QStringLiteral("path_image_loaded"), start.path());
        scripted_boxes boxes;
        QStringList started_in;
        QStringList name_fields;
        boxes.other_dialog = [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            started_in << files->directory().absolutePath();
            const auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name_fields << (name ? name->text() : QStringLiteral("(none)"));
            files->selectFile(chosen.path());
            QMetaObject::invokeMethod(files, "accept");
        };

        window->select_project_folder();
        QCOMPARE(QFileInfo(window->project_folder), QFileInfo(chosen.path()));
        QCOMPARE(QFileInfo(window->recent_project_folders.value(0)), QFileInfo(chosen.path()));
        QCOMPARE(window->folder_watcher.directories().size(), 1);
        QCOMPARE(QFileInfo(window->folder_watcher.directories().first()), QFileInfo(chosen.path()));

        window->select_project_folder();
        QCOMPARE(started_in, QStringList({QFileInfo(start.path()).absoluteFilePath(),
                                          QFileInfo(chosen.path()).absoluteFilePath()}));
        QCOMPARE(name_fields, QStringList({QString(), QString()}));
    }

    void cloud_wait()
    {
        auto window = bl::test::make_main_window();
        widget_thumbnail local_tile(QStringLiteral("/tmp/x.png"));
        QVERIFY(!window->wait_for_cloud_thumbnail(&local_tile));

        widget_thumbnail cloud_tile(QStringLiteral("asset"));
        cloud_tile.set_entry_kind(widget_thumbnail::cloud);
        cloud_tile.set_transfer_active(true);
        MainWindow* w = window.get();
        QTimer::singleShot(0, w, [w] {
            w->main_view_kind = MainViewKind::cloud_asset;
            w->finish_cloud_view_wait(true);
        });
        QVERIFY(window->wait_for_cloud_thumbnail(&cloud_tile));
        QVERIFY(!window->cloud_view_wait_loop);

        // The window goes away during the wait: the wait ends false and touches nothing of it.
        QTimer::singleShot(0, [&window] { window.reset(); });
        QVERIFY(!w->wait_for_cloud_thumbnail(&cloud_tile));
        QVERIFY(!window);
    }
};

BL_TEST_MAIN(test_window_thumbnails)
#include "test_window_thumbnails.moc"
