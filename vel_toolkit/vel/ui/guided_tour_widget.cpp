#include "vel/ui/guided_tour_widget.h"

#include "vel/ui/guided_tour_button.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace {

QPoint scaled_point(QPointF fractions, QSize size)
{
    return QPoint(int(std::lround(fractions.x() * size.width())), int(std::lround(fractions.y() * size.height())));
}

} // namespace

guided_tour_widget::guided_tour_widget(QWidget* parent, QWidget* anchor_widget, QPointF anchor_at, QPointF own_at,
                                       float picture_scale, const QImage& image, bool right_aligned)
    : QWidget(parent), anchor(anchor_widget), anchor_point(anchor_at), own_point(own_at)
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
    build_button_row(right_aligned);
    setLayout(layout);
    update_position();
    setFixedSize(layout->sizeHint());
}

guided_tour_widget::~guided_tour_widget() = default;

void guided_tour_widget::build_button_row(bool right_aligned)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The buttons keep their own width and sit under the text's side of a wide picture: stretched
    // across it they covered the controls of the window beside the tip.
    if (right_aligned)
        row->addStretch(1);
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
    if (!right_aligned)
        row->addStretch(1);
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
    const QPoint at = anchor_position();
    if (pinned && picture)
        move(at - (picture->pos() + scaled_point(arrow_tip, picture->size())));
    else
        move(at - scaled_point(own_point, size()));
    raise();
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
