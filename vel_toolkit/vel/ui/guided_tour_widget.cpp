#include "vel/ui/guided_tour_widget.h"

#include "vel/ui/guided_tour_button.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegion>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QPoint scaled_point(QPointF fractions, QSize size)
{
    return QPoint(int(std::lround(fractions.x() * size.width())), int(std::lround(fractions.y() * size.height())));
}

bool inside_a_step(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const guided_tour_widget*>(w))
            return true;
    return false;
}

// What the user reads or clicks there, in the widget's coordinates: a button, a field, or the text
// of a label (not the empty rest of a wide one). Empty for anything else.
QRect control_part(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return {};
        return label->style()->itemTextRect(label->fontMetrics(), label->contentsRect(), int(label->alignment()),
                                             label->isEnabled(), label->text())
               & label->contentsRect();
    }
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QLineEdit*>(widget))
        return widget->rect();
    return {};
}

// The part of the rectangle of the widget that its parents let show, in the coordinates of top.
QRect shown_part(const QWidget* widget, const QRect& part, const QWidget* top)
{
    QRect shown(widget->mapTo(top, part.topLeft()), part.size());
    for (const QWidget* p = widget->parentWidget(); p && p != top; p = p->parentWidget())
        shown &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return shown;
}

constexpr int shift_step = 10;

} // namespace

guided_tour_widget::guided_tour_widget(QWidget* parent, QWidget* anchor_widget, QPointF anchor_at, QPointF own_at,
                                       float picture_scale, const QImage& image, bool right_aligned)
    : QWidget(parent), anchor(anchor_widget), anchor_point(anchor_at), own_point(own_at), right_aligned(right_aligned)
{
    layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(2);
        picture = new QLabel(this);
        picture->setPixmap(pixmap);
        picture->setFixedSize(int(std::lround(pixmap.width() * double(picture_scale))),
                              int(std::lround(pixmap.height() * double(picture_scale))));
        picture->setScaledContents(true);
        layout->addWidget(picture, 0, right_aligned ? Qt::AlignRight : Qt::AlignLeft);
    }
    build_button_row();
    setLayout(layout);
    update_position();
    setFixedSize(layout->sizeHint());
}

guided_tour_widget::~guided_tour_widget() = default;

void guided_tour_widget::build_button_row()
{
    auto* row = button_row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The buttons keep their own width and sit under the text's side of a wide picture: stretched
    // across it they covered the controls of the window beside the tip.
    button_shift = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (right_aligned) {
        row->addStretch(1);
    } else {
        row->addItem(button_shift);
    }
    close = new guided_tour_button(QStringLiteral("X"), this);
    close->setFixedSize(40, 40);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    row->addWidget(close);
    previous = new guided_tour_button(tr("Previous Tip"), this);
    next = new guided_tour_button(tr("Next Tip"), this);
    for (guided_tour_button* button : {previous, next}) {
        button->setFixedSize(button->sizeHint().width() + 10, 40);
        row->addWidget(button);
    }
    if (right_aligned) {
        row->addItem(button_shift);
    } else {
        row->addStretch(1);
    }
    layout->addLayout(row);
}

QPoint guided_tour_widget::anchor_position() const
{
    const QPoint global = anchor->mapToGlobal(scaled_point(anchor_point, anchor->size()));
    return parentWidget() ? parentWidget()->mapFromGlobal(global) : global;
}

void guided_tour_widget::update_position()
{
    if (!anchor)
        return; // nothing to point at any more: stay where the step was
    // Under the text first; where that covers a control of the window the buttons slide away from
    // the text's side, the picture staying on its anchor, up to the window's edge. A hidden step is
    // placed again when it is shown: only a shown one looks for a clear place.
    const QList<QRect> controls = isVisible() ? window_controls() : QList<QRect>();
    const QRect area = parentWidget() ? parentWidget()->rect() : QRect();
    for (int shift = 0;; shift += shift_step) {
        shift_buttons(shift);
        place_on_anchor();
        const QRect buttons = buttons_in_parent();
        const bool covers = std::any_of(controls.begin(), controls.end(),
                                        [&buttons](const QRect& c) { return c.intersects(buttons); });
        if (!covers)
            break;
        if (!area.contains(buttons) || shift > area.width()) {
            shift_buttons(0);
            place_on_anchor();
            break;
        }
    }
    // Clicks beside the picture and the buttons reach the window.
    QRegion shown = picture ? QRegion(picture->geometry()) : QRegion();
    for (QWidget* button : {close, previous, next})
        if (!button->isHidden())
            shown += button->geometry();
    setMask(shown);
    raise();
}

void guided_tour_widget::place_on_anchor()
{
    const QPoint at = anchor_position();
    if (pinned && picture)
        move(at - (picture->pos() + scaled_point(arrow_tip, picture->size())));
    else
        move(at - scaled_point(own_point, size()));
}

void guided_tour_widget::shift_buttons(int by)
{
    button_shift->changeSize(by, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    button_row->invalidate();
    setFixedSize(layout->sizeHint());
    layout->activate();
}

QRect guided_tour_widget::buttons_in_parent() const
{
    QRect buttons;
    for (QWidget* button : {close, previous, next})
        if (!button->isHidden())
            buttons |= button->geometry();
    return buttons.translated(pos());
}

QList<QRect> guided_tour_widget::window_controls() const
{
    QList<QRect> controls;
    QWidget* top = parentWidget();
    if (!top)
        return controls;
    for (const QWidget* widget : top->findChildren<QWidget*>()) {
        if (!widget->isVisible() || inside_a_step(widget))
            continue;
        const QRect part = control_part(widget);
        if (part.isEmpty())
            continue;
        if (const QRect shown = shown_part(widget, part, top); !shown.isEmpty())
            controls.append(shown);
    }
    return controls;
}

guided_tour_widget& guided_tour_widget::on_start(std::function<void(guided_tour_widget&)> callback)
{
    start_callback = std::move(callback);
    return *this;
}

guided_tour_widget& guided_tour_widget::pin_arrow_tip_to_anchor()
{
    pinned = true;
    return *this;
}

guided_tour_widget& guided_tour_widget::place_buttons_above_image()
{
    if (picture) {
        layout->removeWidget(picture);
        layout->addWidget(picture, 0, Qt::AlignLeft);
    }
    setFixedSize(layout->sizeHint());
    return *this;
}

void guided_tour_widget::call_start_callback()
{
    if (start_callback)
        start_callback(*this);
}
