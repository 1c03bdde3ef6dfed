/*
 * Sends made-up mouse events to a resize handle and checks the minimum heights, the override
 * cursor and the heightChanged signal; a last test renders a divider and reads its pixels. The
 * override cursor belongs to the whole application, so init moves the real pointer away and
 * cleanup removes whatever cursor a test has left.
 */
#include "bl_test_main.h"

#include "app/widget_divider.h"
#include "app/widget_resize_handle.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

namespace {

// The header as the handle sees it: the outer strip at 120 px with the content above the handle.
struct header_strip
{
    QWidget outer;
    QWidget content{&outer};
    widget_resize_handle handle{&outer, &content};

    header_strip()
    {
        outer.resize(300, 120);
        outer.setMinimumHeight(120);
        content.setMinimumHeight(110);
    }

    // The local position is the same for all events, so a drag can be measured only from the
    // global one. Both ends of a drag carry the same fraction of 0.4, which leaves the distance a
    // whole number.
    void send(QEvent::Type type, int global_y, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPointF global(100.4, global_y + 0.4);
        QMouseEvent event(type, QPointF(5, 5), global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&handle, &event);
    }
};

} // namespace

class test_layout_widgets : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Away from every widget, so a release ends the resize cursor.
        QCursor::setPos(-500, -500);
    }

    void cleanup()
    {
        // Override cursors are stacked, so one restore might not be enough.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void drag_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("height");
        // Starting from 120: +40 gives 160, -500 would give -380 and stops at 95, +500 would give
        // 620 and stops at 310.
        QTest::newRow("within the limits") << 40 << false << 160;
        QTest::newRow("up past the lower limit") << -500 << false << 95;
        QTest::newRow("down past the upper limit") << 500 << false << 310;
        QTest::newRow("locked") << 500 << true << 120;
    }

    void drag()
    {
        QFETCH(int, dy);
        QFETCH(bool, locked);
        QFETCH(int, height);
        header_strip strip;
        strip.handle.locked = locked;
        QSignalSpy changed(&strip.handle, &widget_resize_handle::heightChanged);

        strip.send(QEvent::MouseButtonPress, 200, Qt::LeftButton, Qt::LeftButton);
        strip.send(QEvent::MouseMove, 200 + dy, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(strip.outer.minimumHeight(), height);
        // The content follows 10 px behind, for example 85 when the strip stops at 95.
        QCOMPARE(strip.content.minimumHeight(), locked ? 110 : height - 10);
        QCOMPARE(QApplication::overrideCursor() != nullptr, !locked);
        if (!locked)
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::SizeVerCursor);

        strip.send(QEvent::MouseButtonRelease, 200 + dy, Qt::LeftButton, Qt::NoButton);
        // The signal comes once on release, for a locked handle too. It is compared with the
        // strip's real height and not the expected minimum, since lowering a minimum does not by
        // itself shrink a widget.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toInt(), strip.outer.height());
        QVERIFY(!strip.handle.dragging);
        QVERIFY(!QApplication::overrideCursor());
    }

    void hover_cursor_and_other_buttons()
    {
        header_strip strip;
        QSignalSpy changed(&strip.handle, &widget_resize_handle::heightChanged);
        strip.send(QEvent::MouseMove, 200, Qt::NoButton, Qt::NoButton);
        QVERIFY(QApplication::overrideCursor());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&strip.handle, &leave);
        QVERIFY(!QApplication::overrideCursor());

        // Only the left button drags.
        strip.send(QEvent::MouseButtonPress, 200, Qt::RightButton, Qt::RightButton);
        // As a drag this would have raised the height by 60 to 180.
        strip.send(QEvent::MouseMove, 260, Qt::NoButton, Qt::RightButton);
        QCOMPARE(strip.outer.minimumHeight(), 120);
        strip.send(QEvent::MouseButtonRelease, 260, Qt::RightButton, Qt::NoButton);
        QCOMPARE(changed.size(), 0);

        // The cursor stays while a drag leaves the strip.
        strip.send(QEvent::MouseButtonPress, 200, Qt::LeftButton, Qt::LeftButton);
        strip.send(QEvent::MouseMove, 230, Qt::NoButton, Qt::LeftButton);
        // The drag is still on, so unlike the leave event above this one must not remove the
        // cursor. The test ends without a release, and cleanup takes the cursor away.
        QCoreApplication::sendEvent(&strip.handle, &leave);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(strip.outer.minimumHeight(), 150);
    }

    void divider_draws_its_top_line()
    {
        widget_divider divider;
        QPalette palette = divider.palette();
        palette.setColor(QPalette::WindowText, QColor(250, 20, 30));
        palette.setColor(QPalette::Window, Qt::black);
        divider.setPalette(palette);
        // The background is filled with black, so the pixel checked in the second row shows that
        // the line is one pixel thick.
        divider.setAutoFillBackground(true);
        divider.resize(40, 5);
        QImage picture(divider.size(), QImage::Format_RGB32);
        divider.render(&picture);
        for (int x = 0; x < 40; ++x)
            QCOMPARE(QColor(picture.pixel(x, 0)), QColor(250, 20, 30));
        QCOMPARE(QColor(picture.pixel(20, 1)), QColor(Qt::black));
    }
};

BL_TEST_MAIN(test_layout_widgets)
#include "test_layout_widgets.moc"
