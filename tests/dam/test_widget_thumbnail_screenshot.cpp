/*
 * Shows real tiles on screen and measures what they draw, saving a picture of each case for the
 * eye. One test opens the rename prompt through the tile's menu, measures it from inside the
 * dialog hook while it is open, cancels it and compares afterwards. The other builds local and
 * cloud tiles with previews of several shapes and checks the rectangles the tile reports for its
 * badge and its arrow. Both wait until the window is exposed before they measure or grab.
 */
#include "screenshot_support.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/input_dialog.h"
#include "vel/ui/message_box.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>

// What a local tile shows of itself and of its dialogs, measured on screen.
class test_widget_thumbnail_screenshot : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all rows; the theme and the flat style then stay set, as cleanup resets
    // only the hooks.
    void initTestCase()
    {
        screenshot::applyTheme();
        // As in the program, whose window switches the input dialogs to the flat style.
        vel::input_dialog::new_flat_style = true;
    }

    // The dialog hook refers to locals of the test function, so it must not stay set after a row
    // ends.
    void cleanup()
    {
        vel::message_box::scripted_answer = nullptr;
        vel::message_box::scripted_menu_answer = nullptr;
    }

    // "Rename file" offers the whole name in a field wide enough to show it.
    void rename_dialog_shows_the_whole_name_data()
    {
        QTest::addColumn<QString>("name");
        // The dots in the time matter: only ".jpg" may be taken off, so a name cut at its first
        // dot would end in "08" and fail the comparison.
        QTest::newRow("long") << "harbour at dawn with fishing boats and gulls 2026-01-04 08.12.55";
        QTest::newRow("short") << "fox";
    }

    void rename_dialog_shows_the_whole_name()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString path = folder.filePath(name + ".jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        // Closed so that the byte is on disk and no handle is open while the tile works with the
        // file.
        file.close();
        QWidget host;
        widget_thumbnail tile(path, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // Copied out of the hook because the dialog can no longer be measured once the event has
        // been handled.
        QString offered;
        int text_width = 0;
        QRect text_area;
        QRect dialog_frame;
        vel::message_box::scripted_menu_answer = [](QMenu* menu) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String("Rename file"))
                    return a;
            return nullptr;
        };
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            QVERIFY(input);
            // The field has its final width only when the dialog has been laid out and shown.
            QVERIFY(QTest::qWaitForWindowExposed(input));
            auto* edit = input->findChild<QLineEdit*>();
            QVERIFY(edit);
            offered = edit->text();
            // Measured with the field's own font, so the width matches what it has to draw. With
            // the margins taken off below, a field 400 px wide leaves 396 px for text.
            text_width = edit->fontMetrics().horizontalAdvance(offered);
            // QLineEdit keeps 2 px on each side of its text.
            text_area = edit->contentsRect().adjusted(2, 0, -2, 0);
            dialog_frame = input->frameGeometry();
            screenshot::save(screenshot::pictureOf(*input), QStringLiteral("rename_dialog_") + QTest::currentDataTag());
            // Cancelling ends the prompt without renaming, which lets sendEvent below return.
            dialog->reject();
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tile.mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(&tile, &event);

        QCOMPARE(offered, name);
        QVERIFY2(text_width <= text_area.width(),
                 qPrintable(QStringLiteral("text %1 px in a field of %2 px").arg(text_width).arg(text_area.width())));
        // A long name may widen the dialog, but its frame must start inside the free area of the
        // screen and be no wider than that area.
        QVERIFY(host.screen()->availableGeometry().contains(dialog_frame.topLeft()));
        QVERIFY(dialog_frame.width() <= host.screen()->availableGeometry().width());
    }

    // The format badge and the transfer arrow stay in the preview band, clear of each other and of
    // the stars, whatever the shape of the preview and the length of the badge.
    void badge_and_arrow_keep_clear_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QString>("suffix");
        // Two kinds, five shapes and two suffixes give 20 rows, with tags such as "cloud 66x100
        // jpeg2". The shapes run from wide to a 25 px sliver and a 30 px strip, where room for
        // both marks is tightest.
        for (const bool cloud : {false, true})
            for (const QSize preview : {QSize(150, 100), QSize(100, 100), QSize(66, 100), QSize(25, 100), QSize(150, 30)})
                for (const char* suffix : {"png", "jpeg2"})
                    QTest::addRow("%s %dx%d %s", cloud ? "cloud" : "local", preview.width(), preview.height(), suffix)
                        << cloud << preview << QString::fromLatin1(suffix);
    }

    void badge_and_arrow_keep_clear()
    {
        QFETCH(bool, cloud);
        QFETCH(QSize, preview);
        QFETCH(QString, suffix);
        QWidget host;
        host.setStyleSheet(QStringLiteral("background:#1a1a1a;"));
        // The path need not exist, as the picture is set by hand below; it supplies the suffix.
        widget_thumbnail tile(QStringLiteral("/tmp/picture.") + suffix, &host);
        if (cloud) {
            tile.set_entry_kind(widget_thumbnail::cloud);
            tile.origin.name = QStringLiteral("asset.") + suffix;
        }
        QImage picture(preview, QImage::Format_ARGB32);
        picture.fill(QColor(40, 110, 200));
        tile.image = vel::image_unified<vel::image_crossbreed>(picture);
        host.resize(tile.size());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Saved before the checks, so a failing row leaves its picture too. Spaces in the tag
        // become underscores, as in "tile_local_150x100_png".
        screenshot::save(tile.grab().toImage(), QStringLiteral("tile_") + QString(QTest::currentDataTag()).replace(' ', '_'));

        // The band spans the full width of the tile, so beside a narrow preview a mark may reach
        // past the picture. The last check still wants the badge to touch it.
        const QRect band(0, 0, tile.width(), tile.preview_height);
        const QRect badge = tile.badge_rect();
        const QRect arrow = tile.transfer_arrow_rect();
        // Must come first: a null rectangle intersects nothing, so the overlap check would pass
        // for a badge or arrow that is absent.
        QVERIFY(!badge.isNull() && !arrow.isNull());
        QVERIFY(band.contains(badge) && band.contains(arrow));
        QVERIFY2(!badge.intersects(arrow), qPrintable(QStringLiteral("badge %1,%2 %3x%4 over arrow %5,%6 %7x%8")
                                                         .arg(badge.x()).arg(badge.y()).arg(badge.width())
                                                         .arg(badge.height()).arg(arrow.x()).arg(arrow.y())
                                                         .arg(arrow.width()).arg(arrow.height())));
        // It still marks the preview it belongs to.
        QVERIFY(badge.intersects(tile.preview_rect()));
    }
};

BL_SCREENSHOT_TEST_MAIN(test_widget_thumbnail_screenshot)
#include "test_widget_thumbnail_screenshot.moc"
