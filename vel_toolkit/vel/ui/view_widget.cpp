/*
 * Shows one image in a graphics scene and lets callers swap, fit and zoom it. The constructor
 * attaches the main view to the scene, which makes it the first entry in the scene's view list;
 * fit_image relies on that and treats a second entry as the navigation view. The three button
 * layouts exist only when the widget was built with buttons.
 */
#include "vel/ui/view_widget.h"
#include "vel/log/toolkit_log.h"

#include "vel/ui/graphics_view.h"
#include "vel/ui/scene_image.h"
#include "vel/ui/style_appliers.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>

namespace vel {

namespace {

// Fitting changes the view's transform, while the scene rect only sets the area it can scroll
// over, so an unfitted view keeps its zoom.
void fit_view(QGraphicsView* view, const QRectF& image_rect, bool fit)
{
    if (fit)
        view->fitInView(image_rect, Qt::KeepAspectRatio);
    view->setSceneRect(image_rect);
    view->viewport()->update();
}

} // namespace

view_widget::view_widget(QWidget* parent, bool buttons) : QWidget(parent), buttons_enabled(buttons)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    image = new QImage();
    underlay = new QImage();
    item = new scene_image(image, underlay);

    scene = new QGraphicsScene(this);
    scene->addItem(item);

    view = new graphics_view(nullptr, true);
    view->setParent(this);
    // set_background_grayscale selects the view by this name in its style sheet.
    view->setObjectName(QStringLiteral("view"));
    view->setScene(scene);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setFrameStyle(0);
    style_scroll_bars(view);

    setStyleSheet(style);
    // The bar must enter the layout before the view to sit above it.
    if (buttons_enabled)
        build_button_bar();
    set_background_grayscale(0);
    layout->addWidget(view, 1);
}

view_widget::~view_widget()
{
    // Deleting the item takes it out of the scene. The scene is a child of this widget and dies
    // later, in the QWidget destructor, and would otherwise delete the item a second time.
    delete item;
    delete image;
    delete underlay;
}

void view_widget::build_button_bar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("buttons"));
    bar->setStyleSheet(QStringLiteral("#buttons{background-color:rgb(14,14,14);}"));
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(14, 6, 14, 6);
    bar_layout->setSpacing(0);
    layout->addWidget(bar);

    auto group = [bar_layout] {
        auto* g = new QHBoxLayout();
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(6);
        bar_layout->addLayout(g);
        return g;
    };
    buttons_left = group();
    buttons_left->addStretch();
    buttons_center = group();
    buttons_center->addStretch();
    buttons_center->addStretch();
    buttons_right = group();
    buttons_right->addStretch();
}

void view_widget::fit_image(bool fit)
{
    // Asks the item, not the image member, because set_image can point the item at a caller's
    // image.
    const QImage* shown = item->image();
    if (!shown || shown->isNull())
        return;
    const QRectF image_rect(0, 0, shown->width(), shown->height());
    const QList<QGraphicsView*> views = scene->views();
    if (views.isEmpty())
        return;
    fit_view(views[0], image_rect, fit);
    if (views.size() > 1)
        fit_view(views[1], image_rect, true);
    // The horizontal scale serves as the zoom: a 2000x1000 image fitted into a 500x500 viewport
    // reports about 0.25.
    if (on_zoom_changed)
        on_zoom_changed(float(views[0]->transform().m11()));
}

float view_widget::get_zoom_level() const
{
    return float(view->transform().m11());
}

void view_widget::set_zoom_level(float zoom)
{
    QTransform t = view->transform();
    if (t.m11() == double(zoom))
        return;
    // Replaces only the two scale factors; translation, shear and projection carry over.
    t.setMatrix(zoom, t.m12(), t.m13(), t.m21(), zoom, t.m23(), t.m31(), t.m32(), t.m33());
    view->setTransform(t, false);
}

void view_widget::set_image(QImage* shown, bool fit)
{
    item->set_image(shown);
    if (fit)
        fit_image(true);
}

// Keeps buttons in call order by inserting around the stretches. The left group starts with one
// stretch, so the first button gets index 0 and the next index 1, both before it. The centre group
// starts with two, so its first button gets index 1, between them. The right group appends after
// its stretch.
void view_widget::add_button(QPushButton* button, button_slot slot)
{
    if (!buttons_enabled) {
        qCWarning(core_log) << "This view_widget has buttons disabled... you can't do this.";
        return;
    }
    switch (slot) {
    case button_slot::left:
        buttons_left->insertWidget(buttons_left->count() - 1, button);
        break;
    case button_slot::center:
        buttons_center->insertWidget(buttons_center->count() - 1, button);
        break;
    case button_slot::right:
        buttons_right->insertWidget(buttons_right->count(), button);
        break;
    }
}

void view_widget::set_background_grayscale(float g)
{
    // Replaces the widget's whole style sheet, and int() drops the fraction, so 14.9 gives
    // rgb(14,14,14).
    setStyleSheet(QStringLiteral("#view{") + style
                  + QStringLiteral("background:rgb(%1,%1,%1);").arg(int(g)) + QStringLiteral("}"));
}

void view_widget::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void view_widget::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QWidget::dropEvent(event);
}

} // namespace vel
