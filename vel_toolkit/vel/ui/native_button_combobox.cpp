/*
 * Replaces the item list of a combo box by a popup panel with a scrollable column of widgets. The
 * constructor builds the panel once, the add functions fill container_layout, and showPopup
 * applies the style sheets, computes the geometry from the layout's size hint and shows the panel.
 * eventFilter and mousePressEvent share press_time_stamp, so that a press which dismisses the
 * popup does not open it again. The field itself is drawn by paint_callback.
 */
#include "vel/ui/native_button_combobox.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/clear_layout.h"
#include "vel/ui/style_appliers.h"
#include "vel/ui/widget_separator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace vel {

namespace {

// The rounded popup; it remembers when it was last hidden.
class custom_frame_popup : public QFrame
{
public:
    using QFrame::QFrame;

    // Starts at construction, so a popup that was not shown yet counts as hidden since it was
    // built.
    std::chrono::steady_clock::time_point hidden_at = std::chrono::steady_clock::now();

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        // The painter must end before the base class paints, because a widget can have one active
        // painter at a time.
        painter.end();
        QFrame::paintEvent(event);
    }

    void hideEvent(QHideEvent* event) override
    {
        hidden_at = std::chrono::steady_clock::now();
        QFrame::hideEvent(event);
    }
};

} // namespace

bool native_button_combobox::custom_popup_frame = false;

native_button_combobox::native_button_combobox(const QString& text, QWidget* parent)
    : QComboBox(parent), caption(text), custom_frame(custom_popup_frame)
{
    setFocusPolicy(Qt::WheelFocus);
    build_popup();
}

native_button_combobox::~native_button_combobox() = default;

void native_button_combobox::build_popup()
{
    if (custom_frame) {
        popup = new custom_frame_popup(this, Qt::Popup | Qt::NoDropShadowWindowHint);
        // Leaves the area outside the rounded corners see-through; on Windows this needs the
        // frameless flag set below.
        popup->setAttribute(Qt::WA_TranslucentBackground);
        popup->setWindowFlag(Qt::FramelessWindowHint);
    } else {
        popup = new QFrame(this, Qt::Popup);
    }
    popup->setObjectName(QStringLiteral("vel--popup"));
    // Lets the popup take font and palette from this widget although it is a window of its own.
    popup->setAttribute(Qt::WA_WindowPropagation);
    popup->installEventFilter(this);

    scroll_area = new QScrollArea(popup);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setWidgetResizable(true);
    scroll_area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    scroll_area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;font-size:16px;}"));
    scroll_area->viewport()->setAutoFillBackground(false);
    style_scroll_bars(scroll_area);
    // Kept as the base from which apply_popup_styles builds each sheet, so the additions do not
    // pile up when the popup is opened repeatedly.
    scroll_bar_style = scroll_area->verticalScrollBar()->styleSheet();

    auto* popup_layout = new QVBoxLayout(popup);
    popup_layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from forcing a minimum size on the popup, which would override the computed
    // height limit.
    popup_layout->setSizeConstraint(QLayout::SetNoConstraint);
    popup_layout->addWidget(scroll_area);

    container = new QWidget();
    container->setObjectName(QStringLiteral("vel--native_combobox_container"));
    container->setAutoFillBackground(true);
    container->setStyleSheet(QStringLiteral("#vel--native_combobox_container{background:none;border:none;}"));
    container_layout = new QVBoxLayout(container);
    container_layout->setContentsMargins(0, 10, 0, 10);
    container_layout->setSpacing(5);
    // The scroll area becomes the owner of the container, which was created without a parent.
    scroll_area->setWidget(container);
}

void native_button_combobox::apply_popup_styles()
{
    QString popup_css = popup_style;
    QString bar_css = scroll_bar_style;
    if (custom_frame) {
        popup_css.prepend(QStringLiteral("#vel--popup{border-radius:%1px;}")
                              .arg(popup_corner_radius < 1 ? 0 : popup_corner_radius));
        // The bar's corners are one pixel tighter than the popup's: a radius of 8 gives 7 here,
        // and 1 or less gives 0.
        bar_css += QStringLiteral("QScrollBar:vertical{border-top-right-radius:%1px;border-bottom-right-radius:%1px;}")
                       .arg(popup_corner_radius < 2 ? 0 : popup_corner_radius - 1);
    }
    bar_css += extra_scroll_bar_style;
    // An unchanged sheet is not set again, which spares restyling the popup and its children at
    // each opening.
    if (popup->styleSheet() != popup_css)
        popup->setStyleSheet(popup_css);
    QScrollBar* bar = scroll_area->verticalScrollBar();
    if (bar->styleSheet() != bar_css)
        bar->setStyleSheet(bar_css);
}

void native_button_combobox::showPopup()
{
    // The flag works once: it swallows one opening and clears itself.
    if (skip_next_popup) {
        skip_next_popup = false;
        update();
        return;
    }
    apply_popup_styles();
    update_popup_geometry();
    popup->show();
    update();
}

void native_button_combobox::hidePopup()
{
    popup->hide();
    update();
}

bool native_button_combobox::is_popup_visible() const
{
    return popup && popup->isVisible();
}

// Places the popup below the field, or above it when only that side has room, and keeps it inside
// the available screen area. Example: a field 30 pixels high at y 1000, a popup of 300 and an
// available area from 0 to 1040. Below, it would start at 1029 and end at 1329, so it moves up to
// 700.
void native_button_combobox::update_popup_geometry()
{
    // Borders from the style sheet show up in the margins once the popup is polished, so this
    // comes before they are read.
    popup->ensurePolished();
    const QMargins margins = popup->contentsMargins();
    const QSize hint = container_layout->sizeHint();
    const int needed_w = hint.width() + margins.left() + margins.right();
    const int needed_h = hint.height() + margins.top() + margins.bottom();

    QScreen* button_screen = screen();
    const QRect full = button_screen ? button_screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect available = button_screen ? button_screen->availableGeometry() : full;
    // A third of the screen height, but at most 600: 360 on a screen 1080 pixels high.
    const int max_h = std::min({full.height() / 3, 600, available.height()});

    int w = std::max(width(), needed_w);
    // Content that is too tall will scroll, so the width grows by the scroll bar to keep the
    // widgets from being squeezed.
    if (needed_h > max_h)
        w += scroll_area->verticalScrollBar()->sizeHint().width();
    const int h = std::min(needed_h, max_h);
    w = std::min(w, available.width());

    const QPoint top_left = mapToGlobal(QPoint(0, 0));
    const int button_top = top_left.y();
    const int button_bottom = top_left.y() + height() - 1;
    int y = button_bottom;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    if (y + h > available.bottom() + 1 && button_top - h >= available.top())
        y = button_top - h;
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - h));
    const int x = std::max(available.left(), std::min(top_left.x(), available.right() + 1 - w));
    popup->setGeometry(x, y, w, h);
}

double native_button_combobox::popup_hidden_since() const
{
    const auto* frame = dynamic_cast<const custom_frame_popup*>(popup);
    if (!frame)
        return 0.0;
    // Showing the popup does not reset hidden_at, so an open popup still reports the time since
    // its previous hiding.
    const auto elapsed = std::chrono::steady_clock::now() - frame->hidden_at;
    return double(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) / 1000000.0;
}

button_dark_flat* native_button_combobox::add_button(const QString& text, const std::function<void(QString)>& callback)
{
    // The combo box is just the first parent; adding the row to container_layout moves the button
    // into the container.
    auto* button = new button_dark_flat(text, this);
    button->set_type(QStringLiteral("blank"));
    QPointer<native_button_combobox> self(this);
    connect(button, &QPushButton::clicked, this, [self, callback, button] {
        if (!self)
            return;
        // The popup closes first, so a dialog opened by the callback does not compete with it for
        // input. The caption is read at click time, so the callback gets a text that was changed
        // later.
        self->hidePopup();
        if (callback)
            callback(button->text());
    });
    auto* row = new QHBoxLayout();
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(button);
    container_layout->addLayout(row);
    return button;
}

button_dark_flat* native_button_combobox::add_button(const QString& text, const std::function<void()>& callback)
{
    // The wrapper itself is never empty, so the test for an empty callback has to sit inside it.
    return add_button(text, std::function<void(QString)>([callback](const QString&) {
                          if (callback)
                              callback();
                      }));
}

void native_button_combobox::add_widget(QWidget* widget)
{
    container_layout->addWidget(widget);
}

void native_button_combobox::add_layout(QLayout* layout, bool at_top)
{
    if (at_top)
        container_layout->insertLayout(0, layout);
    else
        container_layout->addLayout(layout);
}

void native_button_combobox::add_separator()
{
    auto* separator = new widget_separator();
    separator->setFixedHeight(2);
    container_layout->addWidget(separator);
}

void native_button_combobox::remove_and_delete_item(QLayoutItem* item)
{
    // removeItem only detaches the item, so it is deleted here. A widget held by the item is not
    // deleted with it and stays a child of the container.
    container_layout->removeItem(item);
    delete item;
}

// Hides QComboBox::clear, which is not virtual: a call through a QComboBox pointer leaves the
// panel's contents alone.
void native_button_combobox::clear()
{
    clear_layout(container_layout);
    QComboBox::clear();
}

QList<QPushButton*> native_button_combobox::get_buttons() const
{
    return vel::get_buttons(container_layout);
}

bool native_button_combobox::eventFilter(QObject* watched, QEvent* event)
{
    // While the popup is open it receives the press even when the pointer is over the field. The
    // time stamp is noted and the event passed on, so the popup still closes as usual.
    if (watched == popup && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (rect().contains(mapFromGlobal(press->globalPosition().toPoint())))
            press_time_stamp = press->timestamp();
    }
    return QComboBox::eventFilter(watched, event);
}

void native_button_combobox::mousePressEvent(QMouseEvent* event)
{
    // The same press can arrive here again after closing the popup. With 5000 noted, a press
    // stamped 5000 is dropped and one stamped 5200 is handled; zero means that none is noted.
    if (press_time_stamp != 0 && press_time_stamp == event->timestamp()) {
        press_time_stamp = 0;
        return;
    }
    if (event->button() == Qt::LeftButton)
        showPopup();
    // Emitted for any mouse button, while the popup opens on the left one alone.
    emit clicked();
    update();
}

void native_button_combobox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void native_button_combobox::wheelEvent(QWheelEvent* event)
{
    // When the wheel is disabled, the ignored event goes on to the parent, so a surrounding scroll
    // area can scroll.
    if (wheel_enabled)
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

void native_button_combobox::paintEvent(QPaintEvent*)
{
    // The base class is not called, so without a callback the field stays unpainted.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (paint_callback)
        paint_callback(painter);
}

QList<QPushButton*> get_buttons(QLayout* layout)
{
    QList<QPushButton*> buttons;
    if (!layout)
        return buttons;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            if (auto* button = qobject_cast<QPushButton*>(widget))
                buttons << button;
        } else if (QLayout* nested = item->layout()) {
            // The recursion is needed for add_button, which puts each button in a row layout of
            // its own.
            buttons << get_buttons(nested);
        }
    }
    return buttons;
}

} // namespace vel
