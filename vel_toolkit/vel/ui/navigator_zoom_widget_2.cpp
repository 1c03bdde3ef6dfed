/*
 * Lays out a fixed-width panel with a title, two zoom buttons and a navigation view tied to a
 * view_widget. The buttons change that view directly and then report it in different ways: fitting
 * emits view_changed, while 1:1 calls on_zoom_changed. The view must not be null, and the header
 * row must exist before the title and the buttons are added to it.
 */
#include "vel/ui/navigator_zoom_widget_2.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/view_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vel {

navigator_zoom_widget_2::navigator_zoom_widget_2(view_widget* view, QWidget* parent)
    : QWidget(parent), view(view)
{
    // The navigation view's 240 pixels plus the one-pixel margin on either side.
    setFixedWidth(242);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    header = new QHBoxLayout();
    header->setContentsMargins(10, 5, 10, 5);
    header->setSpacing(0);
    column->addLayout(header);
    build_header_title();

    navigation = new graphics_view_navigation(view->view);
    // Makes the panel the owner, so the navigation view is destroyed with it.
    navigation->setParent(this);
    navigation->setFixedSize(240, 150);
    column->addWidget(navigation, 1);

    build_buttons();
}

navigator_zoom_widget_2::~navigator_zoom_widget_2() = default;

void navigator_zoom_widget_2::build_header_title()
{
    auto* title = new QLabel(tr("Navigation"), this);
    QFont font = title->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Weight(700));
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color:rgb(228,228,228);"));
    header->addWidget(title);
    // The stretch takes up the free width and pushes the buttons added later to the right edge.
    header->addStretch(1);
}

void navigator_zoom_widget_2::build_buttons()
{
    button_fit = new button_dark_flat(tr("Fit", "Button in Navigator panel"), this);
    button_fit->setToolTip(tr("Fit the image into the viewport"));
    button_fit->set_type(QStringLiteral("blank"));
    button_fit->setFixedHeight(18);
    connect(button_fit, &QPushButton::clicked, this, [this] {
        view->fit_image(true);
        emit view_changed();
    });
    header->addWidget(button_fit);

    button_one_to_one = new button_dark_flat(QStringLiteral("1:1"), this);
    button_one_to_one->setToolTip(
        tr("Set the viewport zoom level to 100%\n(each image pixel has the size of a screen pixel, \"1:1\")"));
    button_one_to_one->set_type(QStringLiteral("blank"));
    button_one_to_one->setFixedSize(31, 18);
    connect(button_one_to_one, &QPushButton::clicked, this, [this] {
        view->set_zoom_level(1);
        if (on_zoom_changed)
            on_zoom_changed(1.0f);
    });
    header->addWidget(button_one_to_one);
}

void navigator_zoom_widget_2::zoom_to_fit()
{
    // Emitting the signal runs the connected slots even while the button is disabled, when click()
    // would do nothing.
    emit button_fit->clicked(false);
}

void navigator_zoom_widget_2::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The callback draws over the panel's background but beneath the child widgets, which paint
    // afterwards.
    if (on_paint) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        on_paint(painter);
    }
}

} // namespace vel
