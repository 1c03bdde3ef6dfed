#include "bl_test_main.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "nexo_asset_fetch.h"
#include "nexo_file_bar.h"
#include "nexo_sidebar.h"
#include "PromptBox.h"
#include "widget_reference.h"
#include "widget_thumbnail.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/label.h"
#include "vel/ui/scrollarea_with_events.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray image_bytes(int width, const char* format = "PNG")
{
    QImage image(width, 20, QImage::Format_ARGB32);
    image.fill(qRgb(30, 60, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void write_png(const QString& path, int width)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image_bytes(width));
}

int width_of(const QString& path)
{
    return QImage(path).width();
}

// A cloud tile whose asset has a download address; the connector behind it is never reached.
std::unique_ptr<widget_thumbnail> cloud_tile(const QString& name)
{
    auto tile = std::make_unique<widget_thumbnail>(name);
    tile->set_entry_kind(widget_thumbnail::cloud);
    tile->origin.connection_id = QStringLiteral("c1");
    tile->origin.asset_id = QStringLiteral("a-") + name;
    tile->origin.name = name;
    tile->origin.download_url = QStringLiteral("http://127.0.0.1:9/file");
    return tile;
}

void drop_on(MainWindow& window, QPoint pos)
{
    QMimeData data;
    data.setData(widget_thumbnail::cloud_asset_mime_type, QByteArray("a1"));
    QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    window.dropEvent(&event);
}

// The tile's transfer, started against a closed port, fails; its box is answered.
void wait_for_transfers(MainWindow& window)
{
    QTRY_VERIFY(!window.nexo_asset_fetch->is_busy());
}

} // namespace

class test_window_connector : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        widget_thumbnail::widget_being_dragged = nullptr;
        widget_thumbnail::widget_thumbnail_selected = nullptr;
    }

    void view_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("not an image");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("format not taken from outside") << image_bytes(40, "BMP");
        QTest::newRow("cut short") << image_bytes(40).left(60);
    }

    void view_bytes()
    {
        QFETCH(QByteArray, bytes);
        auto window = bl::test::make_window_on_folder(QString());
        auto tile = cloud_tile(QStringLiteral("a.png"));
        scripted_boxes boxes({QMessageBox::Ok});
        emit window->nexo_asset_fetch->view_bytes_ready(QString(), image_bytes(70), QStringLiteral("a.png"),
                                                        tile.get());
        QCOMPARE(window->main_view_kind, MainViewKind::cloud_asset);
        QCOMPARE(window->main_view_asset, QStringLiteral("a.png"));
        QCOMPARE(window->main_image.width(), 70);
        QCOMPARE(widget_thumbnail::widget_thumbnail_selected.data(), tile.get());
        QVERIFY(boxes.boxes.isEmpty());

        // Bytes that do not decode leave the view as it was and end a running wait with false.
        QEventLoop loop;
        window->cloud_view_wait_loop = &loop;
        window->cloud_view_wait_result = true;
        emit window->nexo_asset_fetch->view_bytes_ready(QString(), bytes, QStringLiteral("b.png"), nullptr);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Nexo"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("This file is not a supported image."));
        QVERIFY(!window->cloud_view_wait_loop);
        QVERIFY(!window->cloud_view_wait_result);
        QCOMPARE(window->main_view_asset, QStringLiteral("a.png"));
        QCOMPARE(window->main_image.width(), 70);
    }

    void view_wait_ends_with_the_fetch()
    {
        auto window = bl::test::make_window_on_folder(QString());
        QEventLoop loop;
        window->cloud_view_wait_loop = &loop;
        emit window->nexo_asset_fetch->view_wait_finished(true);
        QVERIFY(!window->cloud_view_wait_loop);
        QVERIFY(window->cloud_view_wait_result);
    }

    void reference_bytes()
    {
        auto window = bl::test::make_window_on_folder(QString());
        widget_reference slot(1);
        scripted_boxes boxes({QMessageBox::Ok});
        emit window->nexo_asset_fetch->reference_bytes_ready(&slot, image_bytes(33), QStringLiteral("r.png"));
        QVERIFY(slot.hasImage());
        QVERIFY(boxes.boxes.isEmpty());
        emit window->nexo_asset_fetch->reference_bytes_ready(nullptr, QByteArray("x"), QStringLiteral("r.png"));
        QVERIFY(boxes.boxes.isEmpty());
        emit window->nexo_asset_fetch->reference_bytes_ready(&slot, QByteArray("x"), QStringLiteral("r.png"));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Nexo"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("This file is not a supported image."));
    }

    void workspace_bytes_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("written");

        // The folder holds "photo.png" at the start of each row.
        QTest::newRow("replace a case-only match") << "Photo.PNG" << false << true << "photo.png";
        QTest::newRow("duplicate") << "photo.png" << false << false << "photo 2.png";
        QTest::newRow("replace, nothing there") << "new.png" << false << true << "new.png";
        QTest::newRow("stale: only written") << "photo.png" << true << true << "photo.png";
        QTest::newRow("path in the name") << "../x.png" << false << false << ".._x.png";
        QTest::newRow("dot-dot") << ".." << false << false << "nexo_download";
        QTest::newRow("empty") << "" << false << true << "nexo_download";
    }

    void workspace_bytes()
    {
        QFETCH(QString, file_name);
        QFETCH(bool, stale);
        QFETCH(bool, replace);
        QFETCH(QString, written);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("project"));
        const QDir project(root.filePath("project"));
        write_png(project.filePath("photo.png"), 5);
        auto window = bl::test::make_window_on_folder(project.path());
        window->update_thumbnail_bar();
        QTRY_VERIFY(window->pending_thumbnails.isEmpty());
        scripted_boxes boxes;

        emit window->nexo_asset_fetch->workspace_bytes_ready(QString(), image_bytes(61), file_name, "crumb", stale,
                                                             replace);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        const QString target = project.filePath(written);
        QCOMPARE(width_of(target), 61);
        QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList());
        if (written != QLatin1String("photo.png"))
            QCOMPARE(width_of(project.filePath("photo.png")), 5);
        QCOMPARE(window->main_view_file, stale ? QString() : target);
        // The tile of the written file, new or replaced, shows the new picture.
        const auto tile_width = [&] {
            for (widget_thumbnail* tile : window->local_row_tiles())
                if (tile->path == target)
                    return tile->full_size.width();
            return 0;
        };
        // Names without an image suffix, or hidden ones, get no tile.
        if (QFileInfo(written).suffix() == QLatin1String("png") && !written.startsWith(QLatin1Char('.')))
            QTRY_COMPARE(tile_width(), 61);
    }

    void failed_writes_data()
    {
        QTest::addColumn<bool>("link_out");
        QTest::newRow("folder gone") << false;
        QTest::newRow("existing name links out of the folder") << true;
    }

    void failed_writes()
    {
        QFETCH(bool, link_out);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("project"));
        const QString outside = root.filePath("outside.png");
        write_png(outside, 5);
        const QString project = root.filePath("project");
        QVERIFY(QFile::link(outside, QDir(project).filePath("photo.png")));
        auto window = bl::test::make_window_on_folder(link_out ? project : root.filePath("gone"));
        scripted_boxes boxes({QMessageBox::Ok});

        emit window->nexo_asset_fetch->workspace_bytes_ready(QString(), image_bytes(61), "photo.png", "crumb", false,
                                                             true);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Nexo"));
        QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral("Could not write:\n\n")));
        QVERIFY2(boxes.boxes[0].text.contains(window->project_folder), qPrintable(boxes.boxes[0].text));
        if (!link_out) // and why
            QVERIFY2(boxes.boxes[0].text.endsWith("\n\nThe folder no longer exists."), qPrintable(boxes.boxes[0].text));
        QCOMPARE(width_of(outside), 5);
        QVERIFY(window->main_view_file.isEmpty());
    }

    void download_requests_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("tile_gone");
        QTest::addColumn<bool>("started");
        QTest::newRow("cancel") << 0 << false << false;
        QTest::newRow("replace") << 1 << false << true;
        QTest::newRow("duplicate") << 2 << false << true;
        QTest::newRow("tile gone during the question") << 1 << true << false;
    }

    void download_requests()
    {
        QFETCH(int, answer);
        QFETCH(bool, tile_gone);
        QFETCH(bool, started);
        QTemporaryDir project;
        write_png(project.filePath("photo.png"), 5);
        auto window = bl::test::make_window_on_folder(project.path());
        auto tile = cloud_tile(QStringLiteral("Photo.PNG"));
        QStringList asked;
        scripted_boxes boxes({QMessageBox::Ok});
        boxes.other_dialog = [&](QDialog* dialog) {
            asked << dialog->windowTitle();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    asked << label->text();
            if (tile_gone)
                tile.reset();
            dialog->done(answer);
        };

        // A case-only clash asks about the file that is there.
        emit window->nexo_file_bar->thumbnail_download_requested(tile.get());
        QCOMPARE(asked.value(0), QStringLiteral("File already exists"));
        QVERIFY(asked.contains(QStringLiteral("\"photo.png\" already exists in the local folder.")));
        QCOMPARE(window->nexo_asset_fetch->is_busy(), started);
        if (tile)
            QCOMPARE(tile->transfer_active, started);

        // While its transfer runs the tile asks nothing and starts nothing more.
        asked.clear();
        if (started) {
            emit window->nexo_file_bar->thumbnail_download_requested(tile.get());
            QVERIFY(asked.isEmpty());
        }
        wait_for_transfers(*window);
        QCOMPARE(QDir(project.path()).entryList(QDir::Files), QStringList{"photo.png"});
    }

    void download_without_folder_or_clash()
    {
        auto window = bl::test::make_window_on_folder(QString());
        auto tile = cloud_tile(QStringLiteral("new.png"));
        QStringList dialogs;
        scripted_boxes boxes({QMessageBox::Ok});
        boxes.other_dialog = [&](QDialog* dialog) {
            dialogs << dialog->windowTitle();
            dialog->reject();
        };
        // The folder choice declined: nothing happens.
        window->download_cloud_asset_to_workspace(tile.get());
        QCOMPARE(dialogs, QStringList{"Select Project Folder"});
        QVERIFY(!tile->transfer_active);

        // With a folder and no clash the download starts without a question.
        QTemporaryDir project;
        window->project_folder = project.path();
        window->download_cloud_asset_to_workspace(tile.get());
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(tile->transfer_active);
        wait_for_transfers(*window);

        // A local tile is no download.
        widget_thumbnail local(project.filePath("x.png"));
        window->download_cloud_asset_to_workspace(&local);
        QVERIFY(!window->nexo_asset_fetch->is_busy());
    }

    void cloud_tile_drops()
    {
        QTemporaryDir project;
        auto window = bl::test::make_window_on_folder(project.path());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto tile = cloud_tile(QStringLiteral("drop.png"));
        widget_thumbnail::widget_being_dragged = tile.get();
        scripted_boxes boxes({QMessageBox::Ok});

        // Back on its own bar: nothing.
        if (window->nexo_file_bar->isVisible()) {
            drop_on(*window, bl::test::centre_in_window(*window, window->nexo_file_bar));
            QCoreApplication::processEvents();
            QVERIFY(!tile->transfer_active);
        }

        // On the local bar: downloaded into the project folder once the drop has returned.
        // (Against the closed port the transfer may fail between two looks; its box then says so.)
        const qsizetype boxes_before = boxes.boxes.size();
        drop_on(*window, bl::test::centre_in_window(*window, window->local_thumbnail_scroll));
        QVERIFY(!tile->transfer_active);
        QTRY_VERIFY(tile->transfer_active || boxes.boxes.size() > boxes_before);
        QVERIFY(!window->file_drag_hovering);
        wait_for_transfers(*window);

        // On the view: opened there.
        drop_on(*window, bl::test::centre_in_window(*window, window->view_stack));
        QVERIFY(tile->transfer_active);
        wait_for_transfers(*window);

        // Gone before the deferred download runs: nothing starts.
        drop_on(*window, bl::test::centre_in_window(*window, window->local_thumbnail_scroll));
        tile.reset();
        QTest::qWait(20);
        QVERIFY(!window->nexo_asset_fetch->is_busy());
    }

    void cloud_tile_on_reference_slot()
    {
        auto window = bl::test::make_window_on_folder(QString());
        auto tile = cloud_tile(QStringLiteral("ref.png"));
        widget_reference slot(1);
        scripted_boxes boxes({QMessageBox::Ok});
        QMimeData data;
        data.setData(widget_thumbnail::cloud_asset_mime_type, QByteArray("a1"));
        const auto entered = [&] {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&slot, &enter);
            return enter.isAccepted();
        };
        QVERIFY(!entered());

        // A dragged cloud tile is taken and fetched into the slot.
        widget_thumbnail::widget_being_dragged = tile.get();
        QVERIFY(entered());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slot, &event);
        QVERIFY(event.isAccepted());
        QVERIFY(tile->transfer_active);
        wait_for_transfers(*window);
        QVERIFY(!window->download_cloud_asset_to_reference(tile.get(), nullptr));
    }

    void toggle_follows_the_panels()
    {
        auto window = bl::test::make_window_on_folder(QString());
        QVERIFY(window->nexo_sidebar && window->nexo_file_bar && window->nexo_toggle_button);
        window->nexo_sidebar->set_collapsed(false);
        window->nexo_file_bar->set_collapsed(false);
        QVERIFY(!window->nexo_toggle_button->isChecked());
        // The bar reports a fold of its own button; the sidebar's button is clicked.
        window->nexo_file_bar->set_collapsed(true);
        emit window->nexo_file_bar->collapsed_changed(true);
        QVERIFY(window->nexo_toggle_button->isChecked());
        window->nexo_file_bar->set_collapsed(false);
        emit window->nexo_file_bar->collapsed_changed(false);
        QVERIFY(!window->nexo_toggle_button->isChecked());
        window->nexo_sidebar->toggle_collapsed();
        QVERIFY(window->nexo_sidebar->is_collapsed());
        QVERIFY(window->nexo_toggle_button->isChecked());
    }

    void toggle_sits_on_the_tab_row()
    {
        auto window = bl::test::make_shown_window({1400, 900});
        QVERIFY(window);
        auto* tabs = window->prompt_box->findChild<QWidget*>(QStringLiteral("variantTabContainer"));
        QVERIFY(tabs);
        window->place_nexo_logo_toggle();
        const QRect toggle = window->nexo_toggle_button->geometry();
        const int tab_row_middle = window->prompt_box->geometry().bottom() - tabs->height() / 2;
        QCOMPARE(toggle.x(), 0);
        QVERIFY(qAbs(toggle.center().y() - tab_row_middle) <= 1);
        QVERIFY(window->nexo_toggle_button->isVisible());
    }

    void file_bar_tiles_select_hover_and_mark()
    {
        QTemporaryDir project;
        auto window = bl::test::make_window_on_folder(project.path());
        auto* tile = cloud_tile(QStringLiteral("m.png")).release();
        window->nexo_file_bar->thumbnail_layout()->addWidget(tile);

        emit window->nexo_file_bar->selection_changed(tile);
        QCOMPARE(widget_thumbnail::widget_thumbnail_selected.data(), tile);

        // Hovering a cloud tile never names it in the local breadcrumb.
        emit window->nexo_file_bar->thumbnail_hover_entered(tile);
        QCOMPARE(window->hovered_thumbnail.data(), tile);
        QCOMPARE(window->local_breadcrumb_label->property("label_full_text").toString(),
                 QStringLiteral("Local Assets > ") + QDir::toNativeSeparators(project.path()));

        widget_thumbnail::widget_thumbnail_selected = nullptr;
        window->mark_thumbnail_for_multi_edit(tile, Qt::ControlModifier);
        QVERIFY(tile->multi_edit_mark);
        QCOMPARE(window->get_selected_thumbnails().value(0).data(), tile);
        window->deselect_thumbnails();
        QVERIFY(!tile->multi_edit_mark);
    }

    // A local tile's hover names it in the breadcrumb; its upload arrow goes to the asset
    // bar's uploader, which refuses here (no DAM open) with its own box.
    void local_tiles_hover_and_upload()
    {
        QTemporaryDir project;
        write_png(project.filePath(QStringLiteral("l.png")), 30);
        auto window = bl::test::make_window_on_folder(project.path());
        window->update_thumbnail_bar();
        QCOMPARE(window->local_row_tiles().size(), 1);
        widget_thumbnail* tile = window->local_row_tiles().first();

        emit tile->hover_entered(tile);
        QCOMPARE(window->hovered_thumbnail.data(), tile);

        scripted_boxes boxes;
        emit tile->upload_requested(tile);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Upload"));
    }
};

BL_TEST_MAIN(test_window_connector)
#include "test_window_connector.moc"
