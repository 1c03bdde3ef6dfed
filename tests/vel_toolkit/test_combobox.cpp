/*
 * Checks the popup of the button combo box on an offscreen screen of known size. main() describes
 * that screen before the application exists, and initTestCase() switches on the custom popup frame
 * that the geometry tests rely on. Those tests then build a placed_combo, a shown window at a
 * known global position, open the popup and compare its geometry with the layout's own size hints.
 * The frame switch is static and so shared by the tests: one that changes it has to put it back.
 */
#include "bl_test_main.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/native_button_combobox.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A tall offscreen screen, so that the 600-pixel cap (not a third of the screen) limits the popup.
void use_tall_screen()
{
    // Needs the temporary home to exist already, and has to run before QApplication is
    // constructed, because Qt reads QT_QPA_PLATFORM and loads the platform plugin there. With 2400
    // rows a third of the screen is 800, which leaves 600 as the smaller limit.
    const QString path = bl::test::temporary_home() + "/offscreen.json";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens":[{"name":"tall","x":0,"y":0,"width":1200,"height":2400,)"
                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    // Closing flushes the description to disk before the platform plugin reads it.
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
}

// Sends a press with a chosen time stamp, as the window system would deliver it.
void send_press(QPoint global, QWidget* receiver, Qt::MouseButton button, quint64 stamp)
{
    // The local position is derived from the global one, so the same global point can be sent to
    // the popup and to the button, and each receiver sees it in its own coordinates.
    QMouseEvent event(QEvent::MouseButtonPress, receiver->mapFromGlobal(QPointF(global)), QPointF(global), button,
                      button, Qt::NoModifier);
    // The stamp is what lets a test deliver one physical press twice (equal stamps) or make two
    // separate presses (different stamps).
    event.setTimestamp(stamp);
    QApplication::sendEvent(receiver, &event);
}

// A shown window of 160 x 30 pixels, filled completely by its combo box. The window owns the
// combo, so both go when the struct leaves scope.
struct placed_combo
{
    QWidget window;
    vel::native_button_combobox* combo = nullptr;

    placed_combo(QPoint where, int buttons)
    {
        // Without a frame the window's contents start exactly at the requested point, so expected
        // global coordinates can be worked out from it.
        window.setWindowFlag(Qt::FramelessWindowHint);
        combo = new vel::native_button_combobox("Model", &window);
        combo->setGeometry(0, 0, 160, 30);
        window.setGeometry(QRect(where, QSize(160, 30)));
        for (int i = 0; i < buttons; ++i)
            combo->add_button(QStringLiteral("Entry %1").arg(i), std::function<void()>());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class test_combobox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before the first combo box is built; a combo built while this is off behaves
        // differently, as popup_button_closes_and_reports() shows.
        vel::native_button_combobox::custom_popup_frame = true;
        // Proves that the screen description was taken up. On a lower screen the height limit and
        // the position near the bottom would be different numbers.
        QVERIFY(QGuiApplication::primaryScreen()->geometry().height() == 2400);
    }

    void tall_contents_get_the_cap_and_a_scroll_bar()
    {
        placed_combo placed(QPoint(100, 100), 60);
        auto* combo = placed.combo;
        const int needed_h = combo->container_layout->sizeHint().height();
        // Precondition of the test: 60 entries must really need more than the cap, or the height
        // check below would prove nothing.
        QVERIFY(needed_h > 600);
        combo->showPopup();
        QVERIFY(combo->is_popup_visible());
        QCOMPARE(combo->popup->height(), 600);
        const QMargins m = combo->popup->contentsMargins();
        const int needed_w = combo->container_layout->sizeHint().width() + m.left() + m.right();
        const int bar = combo->scroll_area->verticalScrollBar()->sizeHint().width();
        QVERIFY(bar > 0);
        // The popup is at least as wide as the combo (160) and grows by the scroll bar, so that
        // the bar takes no room from the entries. Entries that need 120 with a bar of 10 would
        // give 160 + 10 = 170.
        QCOMPARE(combo->popup->width(), std::max(160, needed_w) + bar);
        // The popup starts on the combo's last pixel row, not below it: the window is at y = 100
        // and 30 high, so the expected top is 129.
        QCOMPARE(combo->popup->y(), combo->mapToGlobal(QPoint(0, 29)).y());
        combo->hidePopup();
    }

    void short_contents_fit_without_scroll_bar()
    {
        placed_combo placed(QPoint(100, 100), 2);
        placed.combo->showPopup();
        const QMargins m = placed.combo->popup->contentsMargins();
        const QSize hint = placed.combo->container_layout->sizeHint();
        // Below the cap the height is just the contents plus the frame's margins, and the width
        // has no share for a scroll bar.
        QCOMPARE(placed.combo->popup->height(), hint.height() + m.top() + m.bottom());
        QCOMPARE(placed.combo->popup->width(), std::max(160, hint.width() + m.left() + m.right()));
        placed.combo->hidePopup();
    }

    void near_the_bottom_opens_above_and_left_edge_is_clamped()
    {
        // The combo covers rows 2360 to 2389, which leaves 10 rows beneath it, too few for ten
        // entries. Its left edge lies 50 pixels off the screen.
        placed_combo placed(QPoint(-50, 2400 - 40), 10);
        auto* combo = placed.combo;
        combo->showPopup();
        const QPoint top = combo->mapToGlobal(QPoint(0, 0));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a popup that ends
        // on row 2359 touches a combo that starts on row 2360.
        QCOMPARE(combo->popup->geometry().bottom() + 1, top.y());
        QCOMPARE(combo->popup->x(), 0);
        combo->hidePopup();
    }

    void the_press_that_closes_the_popup_does_not_reopen_it()
    {
        placed_combo placed(QPoint(100, 100), 3);
        auto* combo = placed.combo;
        QSignalSpy clicked(combo, &vel::native_button_combobox::clicked);
        // sendEvent() delivers synchronously, so the popup's state and the signal count can be
        // checked right after the call.
        send_press(combo->mapToGlobal(QPoint(10, 10)), combo, Qt::LeftButton, 1000);
        QVERIFY(combo->is_popup_visible());
        QCOMPARE(clicked.count(), 1);

        // The press outside the popup reaches the popup first, closes it, then reaches the button.
        const QPoint over_button = combo->mapToGlobal(QPoint(20, 15));
        send_press(over_button, combo->popup, Qt::LeftButton, 2000);
        // An event sent by hand does not go through the window system's popup handling, so the
        // test closes the popup itself between the two deliveries.
        combo->hidePopup();
        // Same stamp as the press the popup got, so it counts as the same press: it neither opens
        // the popup nor emits clicked. The press stamped 3000 further down is a new one and does
        // both.
        send_press(over_button, combo, Qt::LeftButton, 2000);
        QVERIFY(!combo->is_popup_visible());
        QCOMPARE(clicked.count(), 1);

        send_press(over_button, combo, Qt::LeftButton, 3000);
        QVERIFY(combo->is_popup_visible());
        QCOMPARE(clicked.count(), 2);
        combo->hidePopup();
    }

    void right_press_only_clicks()
    {
        placed_combo placed(QPoint(100, 100), 1);
        QSignalSpy clicked(placed.combo, &vel::native_button_combobox::clicked);
        QTest::mousePress(placed.combo, Qt::RightButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!placed.combo->is_popup_visible());
    }

    void skip_next_popup_and_wheel_switch()
    {
        vel::native_button_combobox combo("x");
        // The flag works once: showPopup() uses it up instead of opening, and resets it, so the
        // call after that would open again.
        combo.skip_next_popup = true;
        combo.showPopup();
        QVERIFY(!combo.is_popup_visible());
        QVERIFY(!combo.skip_next_popup);

        combo.addItems({"a", "b"});
        combo.wheel_enabled = false;
        // A turn of -120 is one notch down, which would move a plain combo box from "a" to "b".
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Starts out accepted, so the check below passes only if the combo itself ignores the
        // event, which is what lets a surrounding scroll area have it.
        wheel.setAccepted(true);
        QApplication::sendEvent(&combo, &wheel);
        QVERIFY(!wheel.isAccepted());
        QCOMPARE(combo.currentIndex(), 0);
    }

    void popup_button_closes_and_reports()
    {
        placed_combo placed(QPoint(100, 100), 0);
        auto* combo = placed.combo;
        QString chosen;
        auto* button = combo->add_button("Pick me", [&](QString text) { chosen = text; });
        QCOMPARE(button->type, QStringLiteral("blank"));
        combo->showPopup();
        button->click();
        QVERIFY(!combo->is_popup_visible());
        QCOMPARE(chosen, QStringLiteral("Pick me"));
        QVERIFY(combo->popup_hidden_since() < 0.1);

        // The switch is off only while this one combo is built and goes back on at once, because
        // the tests that follow need the custom frame. The plain combo then reports exactly 0.0 as
        // its time since hiding.
        vel::native_button_combobox::custom_popup_frame = false;
        vel::native_button_combobox plain("plain");
        vel::native_button_combobox::custom_popup_frame = true;
        QCOMPARE(plain.popup_hidden_since(), 0.0);
    }

    // The walk goes depth first in layout order: the nested row yields its two buttons where it
    // stands, and the label is left out. The combo's own list likewise skips the separator, so
    // three added items give two buttons.
    void get_buttons_walks_layouts_in_order()
    {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* first = new QPushButton("1");
        layout->addWidget(first);
        auto* nested = new QHBoxLayout;
        auto* second = new QPushButton("2");
        auto* third = new QPushButton("3");
        nested->addWidget(second);
        nested->addWidget(third);
        layout->addLayout(nested);
        layout->addWidget(new QLabel("not a button"));
        QCOMPARE(vel::get_buttons(layout), (QList<QPushButton*>{first, second, third}));

        vel::native_button_combobox combo("x");
        combo.add_button("a", std::function<void()>());
        combo.add_separator();
        combo.add_button("b", std::function<void()>());
        QCOMPARE(combo.get_buttons().size(), 2);
        combo.clear();
        QVERIFY(combo.get_buttons().isEmpty());
    }

    void dropdown_styles_reach_the_popup()
    {
        // The selected item keeps the background of the list (38,38,38) and stands out by its text
        // colour alone.
        QCOMPARE(popup_list_css(QColor(ui_color::popup_border)),
                 QStringLiteral("#vel--popup{background-color:rgb(38,38,38);border:1px solid rgb(80,80,80);}#vel--popup "
                                "QAbstractItemView{background-color:rgb(38,38,38);outline:0;}#vel--popup "
                                "QAbstractItemView::item:selected{background-color:rgb(38,38,38);color:rgb(148,148,"
                                "148);}"));
        placed_combo placed(QPoint(100, 100), 1);
        ui_color::wire_dropdown(placed.combo);
        placed.combo->showPopup();
        // The order of the rules matters to this check: the rounded corners come first, then the
        // list style. The scroll bar's radius of 7 is the popup's 8 less its border of 1 pixel.
        QVERIFY(placed.combo->popup->styleSheet().startsWith("#vel--popup{border-radius:8px;}#vel--popup{background"));
        QVERIFY(placed.combo->scroll_area->verticalScrollBar()->styleSheet().endsWith(
            "QScrollBar:vertical{border-top-right-radius:7px;border-bottom-right-radius:7px;}" + popup_scrollbar_css()));
        placed.combo->hidePopup();
    }

    void dropdown_field_clips_its_caption_and_dims_when_disabled()
    {
        // 200 wide letters cannot fit into 200 pixels, so the caption has to be cut off before it
        // reaches the arrow.
        vel::native_button_combobox combo(QString(200, QLatin1Char('W')));
        ui_color::wire_dropdown(&combo);
        combo.resize(200, 30);
        const QImage enabled = combo.grab().toImage();
        // Between the caption's right end (w - 31) and the arrow only the field shows.
        for (int x = 200 - 30; x < 200 - 26; ++x)
            QCOMPARE(enabled.pixelColor(x, 15), QColor(ui_color::field));
        // Guards the loop above: something is drawn at the arrow's place, so the grabbed image is
        // not just an empty field.
        QVERIFY(enabled.pixelColor(190 - 6, 15) != QColor(ui_color::field));
        combo.setEnabled(false);
        const QImage disabled = combo.grab().toImage();
        QVERIFY(disabled.pixelColor(100, 4) != enabled.pixelColor(100, 4));
    }
};

int main(int argc, char** argv)
{
    // The order is fixed: the environment provides the temporary home, the screen file is written
    // into it, and only then may QApplication start.
    bl::test::prepare_environment();
    use_tall_screen();
    QApplication app(argc, argv);
    test_combobox tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_combobox.moc"
