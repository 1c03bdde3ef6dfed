/*
 * Qt Test cases that feed keyboard, mouse, drag, close and file-open events to the main window and
 * check the state it ends up in. Events are either built by hand and sent straight to a widget, so
 * that they are handled before the call returns, or made with QTest and the fixture helpers. Where
 * a handler depends on the real pointer, the case moves QCursor first and then sends the event.
 * Results that wait for layout, loading or the window system are polled, the others are compared
 * at once.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "relay_fixture.h"
#include "scripted_boxes.h"
#include "view_input.h"
#include "window_fixture.h"

#include "bridges/photoshop_waiting_overlay.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/TaggableTextEdit.h"
#include "app/textedit.h"
#include "app/widget_resize_handle.h"
#include "dam/widget_thumbnail.h"
#include "app/widget_with_events.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using bl::test::press_key;
using bl::test::write_png;

// The fixed start size matters to resize_follows_the_window, which recognises a resize by the size
// no longer being 1200 x 900.
std::unique_ptr<MainWindow> shown_window()
{
    return bl::test::make_shown_window(QSize(1200, 900));
}

// Fills its whole area with one colour, giving the colour probe a pixel whose value is known
// whatever the window draws beneath.
class colour_patch : public QWidget
{
public:
    colour_patch(QColor c, QWidget* parent) : QWidget(parent), colour(c) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }

private:
    QColor colour;
};

} // namespace

// The dir member is shared by the cases for the life of the test object, so they write different
// file names into it (e.png, t.png). Cases that need a folder of their own declare a local one,
// which hides the member where it is also called dir.
class test_window_events : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void escape_leaves_the_tool_then_full_screen_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("brush") << QStringLiteral("brush");
        QTest::newRow("eraser") << QStringLiteral("eraser");
        QTest::newRow("text") << QStringLiteral("text");
    }

    void escape_leaves_the_tool_then_full_screen()
    {
        QFETCH(QString, tool);
        auto window = shown_window();
        QVERIFY(window);
        bl::test::drop_on_view(*window, write_png(dir.filePath("e.png"), {300, 200}));
        QAbstractButton* button = tool == "brush"    ? window->image_view().brush_tool()
                                  : tool == "eraser" ? window->image_view().eraser_tool()
                                                     : window->image_view().text_tool();
        // Set before the tool is chosen, so both things Escape can leave are active at once and
        // their order can be checked.
        window->setWindowState(window->windowState() | Qt::WindowFullScreen);
        button->click();
        QVERIFY(button->isChecked());
        // Choosing the text tool opens no entry panel by itself here; a click on the image places
        // the pending text that Escape then has to drop.
        if (tool == "text") {
            bl::test::click_image(*window, {20, 20});
            QVERIFY(window->image_view().text_entry_panel()->isVisible());
        }

        // The first press may end only the tool: full screen must survive it, and the second
        // press, with no tool left, ends full screen.
        press_key(*window, Qt::Key_Escape);
        QVERIFY(!button->isChecked());
        QVERIFY(window->windowState() & Qt::WindowFullScreen);
        // Leaving a tool also gives up a pending text.
        QCOMPARE(window->image_view().pending_text_position(), QPointF(-1, -1));
        QVERIFY(window->image_view().text_entry_panel()->isHidden());

        press_key(*window, Qt::Key_Escape);
        QVERIFY(!(window->windowState() & Qt::WindowFullScreen));
    }

    void colour_probe_prints_the_pixel_under_the_last_mouse_position()
    {
        auto window = shown_window();
        QVERIFY(window);
        auto* patch = new colour_patch(QColor(200, 10, 60), window.get());
        // Covers x 30 to 35 and y 40 to 45, so the hover point (32, 43) is inside with a margin on
        // all sides. The window owns the patch as its child, so it is not deleted here.
        patch->setGeometry(30, 40, 6, 6);
        patch->show();
        patch->raise();

        // A hover over the window stores the cursor's place as the last mouse position.
        QCursor::setPos(window->mapToGlobal(QPoint(32, 43)));
        QHoverEvent hover(QEvent::HoverMove, QPointF(32, 43), QPointF(window->mapToGlobal(QPoint(32, 43))),
                          QPointF());
        window->event(&hover);
        QCOMPARE(window->last_mouse_position(), QPoint(32, 43));

        // The shortcut carries no position of its own; the probe uses the place stored by the
        // hover. The expected line holds the patch's red, green and blue followed by alpha 255.
        const QByteArray line = bl::test::captured_log([&] { press_key(*window, Qt::CTRL | Qt::Key_P); });
        QCOMPARE(QString::fromUtf8(line), QStringLiteral("color_at_mouse_position: (200,10,60,255)  \n"));
    }

    void thumbnail_hover_follows_the_pointer()
    {
        QTemporaryDir folder;
        write_png(folder.filePath("a.png"), {8, 6});
        write_png(folder.filePath("b.png"), {8, 6});
        auto window = bl::test::make_window_on_folder(folder.path());
        window->resize(1200, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(window->folder().local_row_tiles().size(), 2);
        widget_thumbnail* second = window->folder().local_row_tiles()[1];
        // Before layout the tile has no useful rectangle, and the cursor would be sent to the
        // wrong place.
        QTRY_VERIFY(second->isVisible() && second->width() > 0);
        QWidget* row = second->parentWidget();
        QVERIFY(window->folder().is_local_row(row));

        QCursor::setPos(second->mapToGlobal(second->rect().center()));
        // Sent to the row, not to the tile, with the cursor's place in row coordinates; the folder
        // has to work out which tile is under it.
        QMouseEvent move(QEvent::MouseMove, QPointF(row->mapFromGlobal(QCursor::pos())), QPointF(QCursor::pos()),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &move);
        QCOMPARE(window->folder().hovered_thumbnail(), second);

        // The pointer is taken off the tile before the leave event, so neither the event nor the
        // cursor's place still points to it.
        QCursor::setPos(window->mapToGlobal(QPoint(5, 5)));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!window->folder().hovered_thumbnail());
    }

    void text_drag_follows_the_pointer_until_release()
    {
        auto window = shown_window();
        QVERIFY(window);
        bl::test::drop_on_view(*window, write_png(dir.filePath("t.png"), {600, 400}));
        window->image_view().area()->view->set_zoom_level(1);
        window->image_view().area()->view->view->centerOn(300, 200);
        // Lets pending layout and scroll work finish before scene points are mapped to the screen.
        QCoreApplication::processEvents();
        window->image_view().text_tool()->click();
        bl::test::click_image(*window, {100, 100});
        QCOMPARE(window->image_view().pending_text_position(), QPointF(100, 100));
        QWidget* viewport = window->image_view().area()->view->view->viewport();
        // Puts the real cursor over a scene point. The events below carry a dummy local position
        // of (1, 1), so the drag can't be driven by that.
        const auto place = [&](QPointF scene) {
            QCursor::setPos(viewport->mapToGlobal(window->image_view().area()->view->view->mapFromScene(scene)));
        };
        // Grabs 10 right of and 5 below the text's position (100, 100). That offset has to be
        // kept: with the pointer at (210, 155) the text belongs at (200, 150).
        place({110, 105});
        QTest::mousePress(window->image_view().text_move(), Qt::LeftButton);
        QVERIFY(window->image_view().text_dragged());

        // Moves over any widget carry the text; the grab offset stays.
        place({210, 155});
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(QCursor::pos()), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window->centralWidget(), &move);
        QCOMPARE(window->image_view().pending_text_position(), QPointF(200, 150));

        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(QCursor::pos()), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        // The release goes to the central widget, not to the move button that took the press, and
        // must still end the drag.
        QCoreApplication::sendEvent(window->centralWidget(), &up);
        QVERIFY(!window->image_view().text_dragged());
        QCOMPARE(window->image_view().area()->cursor().shape(), Qt::ArrowCursor);
        place({300, 300});
        // The same move event, left button still marked as held, is sent again after the release;
        // the text must stay where it was dropped.
        QCoreApplication::sendEvent(window->centralWidget(), &move);
        QCOMPARE(window->image_view().pending_text_position(), QPointF(200, 150));
    }

    void drag_over_the_view_ends_on_leave()
    {
        auto window = shown_window();
        QVERIFY(window);
        QWidget* view = window->image_view().area()->view;
        QMimeData data;
        // Plain text with no file URL; entering the view with it is enough to set the hovering
        // flag.
        data.setText(QStringLiteral("x"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        QVERIFY(window->folder().file_drag_hovering());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view, &leave);
        QVERIFY(!window->folder().file_drag_hovering());
    }

    void header_handle_drag_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("tour");
        QTest::addColumn<int>("height");
        // Both rows pull the handle down by 900 px. Normally the height stops at 310, and during
        // the tour it stays at 95.
        QTest::newRow("down past the limit") << 900 << false << 310;
        QTest::newRow("during the tour") << 900 << true << 95;
    }

    void header_handle_drag()
    {
        QFETCH(int, dy);
        QFETCH(bool, tour);
        QFETCH(int, height);
        // The tour, shown at a first start, holds the header's height.
        auto window = bl::test::make_shown_window(QSize(1200, 900), {{QStringLiteral("start_tour"), tour}});
        QVERIFY(window);
        // The drag must not start before the tour step is on screen, since it is the running tour
        // that holds the height.
        if (tour)
            QTRY_VERIFY(bl::test::shown_tour_step(*window));
        QWidget* handle = window->header().resize_handle();
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)),
                         QPointF(handle->mapToGlobal(start + QPoint(0, dy))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        QCOMPARE(window->header().widget()->minimumHeight(), height);
        // The minimum height is set during the move itself, while the real height follows with the
        // next layout and may be larger, so only this check polls.
        QTRY_VERIFY(window->header().widget()->height() >= height);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
        // After the release the stored value is the header's real height, not the distance
        // dragged.
        QCOMPARE(window->settings().value(QStringLiteral("header_height")).toInt(), window->header().widget()->height());
    }

    void resize_follows_the_window()
    {
        auto window = shown_window();
        QVERIFY(window);
        window->resize(1000, 760);
        // Waits for any change instead of the exact size, because the window system may grant
        // something other than 1000 x 760. The overlay is then compared with the size the window
        // really got.
        QTRY_VERIFY(window->size() != QSize(1200, 900));
        QCOMPARE(window->host_apps().overlay()->size(), window->size());
    }

    void close_during_ai_work_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        // NoButton stands for a box closed without a choice, which has to count as a no.
        QTest::newRow("dismissed") << int(QMessageBox::NoButton) << false;
    }

    void close_during_ai_work()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QTemporaryDir project;
        bl::test::relay_fixture relay;
        auto window = bl::test::make_window_on_folder(project.path(), relay.stored());
        relay.sign_in(*window);
        // The request stays unanswered, so the generation remains locked while the close is tried.
        relay.start_held_request(*window);
        QVERIFY(window->generation().locked());
        scripted_boxes boxes({QMessageBox::StandardButton(answer)});
        QCloseEvent event;
        // Calling the handler directly leaves the window open even after a yes, so the case can go
        // on with it. A new QCloseEvent starts out accepted, so refusing means that the handler
        // ignores it.
        window->closeEvent(&event);
        QCOMPARE(event.isAccepted(), closes);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("AI processing is running"));
        // Holds for a yes as well: agreeing to close doesn't by itself end the running work.
        QVERIFY(window->generation().locked());

        // Cancelled from its button, nothing runs: the window closes without a question.
        boxes.answers = {QMessageBox::Yes};
        window->header().create_button()->click();
        QVERIFY(!window->generation().locked());
        QCloseEvent idle;
        window->closeEvent(&idle);
        QVERIFY(idle.isAccepted());
        // One box came from the first close and one from cancelling with the button, so the idle
        // close added none.
        QCOMPARE(boxes.boxes.size(), 2);
    }

    void file_open_event()
    {
        QTemporaryDir dir;
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = dir.filePath("opened.png");
        QVERIFY(picture.save(path));
        auto window = bl::test::make_main_window();

        QFileOpenEvent folder(dir.path());
        QVERIFY(window->event(&folder));
        // opened.png, 7 px wide, already lies in this folder; opening the folder must not load it.
        // Only the event that names the file does.
        QVERIFY(window->image_view().area()->image.width() != 7);

        QFileOpenEvent file(path);
        QVERIFY(window->event(&file));
        QCOMPARE(window->image_view().area()->image.width(), 7);
    }

    void ctrl_w_closes_the_active_dialog()
    {
        auto window = bl::test::make_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* dialog = new QDialog(window.get());
        // Keeps the object alive after closing, so isVisible() can still be asked. Its parent
        // window deletes it.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        QApplication::setActiveWindow(dialog);
        // The shortcut acts on the active window, so the key waits until the dialog really is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(window->isVisible());
    }

    void copy_puts_the_output_on_the_clipboard()
    {
        QTemporaryDir dir;
        QImage picture(9, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString path = dir.filePath("shown.png");
        QVERIFY(picture.save(path));
        auto window = shown_window();
        QVERIFY(window);
        bl::test::drop_on_view(*window, path);
        // Emptied first, so that an earlier clipboard image can't make the check pass.
        QApplication::clipboard()->clear();
        // The prompt box keeps the focus; with no text selected there the key copies the picture.
        QCOMPARE(QApplication::focusWidget(), window->header().prompt_box()->editor());
        press_key(*window, QKeySequence::Copy);
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(9, 4));
        QCOMPARE(QColor(copied.pixel(4, 2)), QColor(Qt::blue));

        // Text stays the prompt's own: a selection is copied, and text is pasted into the prompt.
        bl::test::type_prompt(*window, "a fox");
        window->header().prompt_box()->editor()->selectAll();
        press_key(*window, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a fox"));
        // The text replaces the picture on the clipboard; a copy that handled both would leave an
        // image here.
        QVERIFY(QApplication::clipboard()->image().isNull());
        QApplication::clipboard()->setText(QStringLiteral(" at dawn"));
        // Drops the selection made by selectAll(). Without this the paste would replace "a fox"
        // instead of adding to it.
        window->header().prompt_box()->editor()->moveCursor(QTextCursor::End);
        press_key(*window, QKeySequence::Paste);
        QCOMPARE(window->header().prompt_box()->promptText(), QStringLiteral("a fox at dawn"));
        // Pasting text into the prompt must leave the picture in the view as it was.
        QCOMPARE(window->image_view().shown_file(), path);
    }
};

BL_TEST_MAIN(test_window_events)
#include "test_window_events.moc"
