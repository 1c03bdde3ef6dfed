/*
 * Builds the window's central area and passes image calls on to view_. setup_layout_view puts the
 * image area and the Quick Start page on view_stack_, and the page's close button switches the
 * stack back to the image. The remaining methods, apart from the mouse handler, hand their
 * arguments to view_ unchanged, so view_ must exist before they are called.
 */
#include "main_window.h"

#include "prompt_ui/QuickStartGridWidget.h"
#include "prompt_ui/QuickStartPromptModel.h"
#include "window_styles.h"
#include "window_view.h"

#include "vel/ui/graphics_view.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/palette.h"

#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

// The view area: the image view and the Quick Start page on one stack.
QWidget* MainWindow::setup_layout_view()
{
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QWidget* area = view_->setup_layout_view();
    // The order of the two addWidget calls fixes the page numbers: the image area is 0 and Quick
    // Start is 1. The close button goes to page 0 by number, so a page inserted in front would
    // break it. A stacked widget shows the first page added, which makes the image the page shown
    // at the start.
    view_stack_ = new QStackedWidget;
    view_stack_->addWidget(area);
    view_stack_->addWidget(setup_quick_start_page());

    outer->addWidget(view_stack_);
    auto* container = new QWidget;
    // setLayout gives the container ownership of the layout and makes it the parent of the stack.
    // The container itself has no parent yet, so the caller has to place it.
    container->setLayout(outer);
    container->setObjectName(QStringLiteral("scrollarea_widget"));
    container->setStyleSheet(scrollarea_contents_css(ui_color::canvas, false));
    return container;
}

QWidget* MainWindow::setup_quick_start_page()
{
    auto* page = new QWidget;
    page->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }").arg(ui_color::css(ui_color::canvas)));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    close_quick_start_button_ = make_overlay_button(tr("Close Quick Start"), page);
    // The lambda captures this and reads view_stack_ at the click. Naming this as the context ends
    // the connection together with the window.
    connect(close_quick_start_button_, &QPushButton::clicked, this, [this] { view_stack_->setCurrentIndex(0); });
    layout->addWidget(close_quick_start_button_, 0, Qt::AlignHCenter);

    // The page is the parent of both model and grid, so they are destroyed with it. The model is
    // handed to the library before the grid starts to use it.
    auto* model = new QuickStartPromptModel(page);
    library().attach_quick_start_model(model);
    quickstart_grid_ = new QuickStartGridWidget(page);
    quickstart_grid_->setMode(QuickStartGridWidget::Browse);
    quickstart_grid_->setModel(model);
    quickstart_grid_->setCountX(2);
    quickstart_grid_->setCountY(2);
    quickstart_grid_->setVisibleCountX(2);
    quickstart_grid_->setVisibleCountY(2);
    // Stretch 1 gives the grid the spare height, while the button above, with stretch 0, keeps its
    // own.
    layout->addWidget(quickstart_grid_, 1);

    connectQuickStartGrid();
    return page;
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Stored before the base class handles the event, so whatever that handler triggers already
    // finds the new position. The coordinates are relative to this window.
    last_mouse_position_ = vel::nearest_pixel(event->position());
    myvel::main_window::mouseMoveEvent(event);
}

// The view's entry points that the rest of the window and the reference slots call.

void MainWindow::do_load_image(const QString& path, bool keep_project_folder)
{
    view_->do_load_image(path, keep_project_folder);
}

void MainWindow::load_image(const QString& path)
{
    view_->load_image(path);
}

void MainWindow::show_cloud_image_in_view(vel::image_unified<vel::image_freeimage> image, const QString& asset_name)
{
    view_->show_cloud_image_in_view(std::move(image), asset_name);
}

void MainWindow::setup_reference_image_view(int index)
{
    view_->setup_reference_image_view(index);
}

void MainWindow::show_unsaved_image(const vel::image_unified<vel::image_freeimage>& image)
{
    view_->show_unsaved_image(image);
}

void MainWindow::step_loaded_image(int step)
{
    view_->step_loaded_image(step);
}

void MainWindow::relative_zoom_push()
{
    view_->relative_zoom_push();
}

void MainWindow::relative_zoom_pop()
{
    view_->relative_zoom_pop();
}

QString MainWindow::source_image_basename() const
{
    return view_->source_image_basename();
}

template<class Image>
void MainWindow::fixup_image(Image& image) const
{
    view_->fixup_image(image);
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here. A further image type needs its own line.
template void MainWindow::fixup_image(vel::image_unified<vel::image_freeimage>&) const;
template void MainWindow::fixup_image(vel::image_unified<vel::image_crossbreed>&) const;

void MainWindow::update_image(const QRect& area)
{
    view_->update_image(area);
}

void MainWindow::update_icc_lut()
{
    view_->update_icc_lut();
}

void MainWindow::zoom_to_fit()
{
    view_->zoom_to_fit();
}

vel::image_access_argb32 MainWindow::get_input_image()
{
    return view_->get_input_image();
}

// Returns a reference and not a copy, so a change made through it reaches the rectangle that the
// view handed out.
vel::grabbable_rect& MainWindow::rect_crop()
{
    return view_->rect_crop();
}

const vel::grabbable_rect& MainWindow::rect_crop() const
{
    // A const method does not make the object behind view_ const. as_const does, and so selects
    // the view's read-only overload.
    return std::as_const(*view_).rect_crop();
}

vel::image_unified<vel::image_crossbreed> MainWindow::generate_full_image(bool include_annotations, const QRect& area,
                                                                          bool include_watermark)
{
    return view_->generate_full_image(include_annotations, area, include_watermark);
}

void MainWindow::save_image()
{
    view_->save_image();
}

QRectF MainWindow::ai_watermark_rect() const
{
    return view_->ai_watermark_rect();
}

void MainWindow::setup_layout_drawing(QVBoxLayout* target)
{
    view_->setup_layout_drawing(target);
}

void MainWindow::setup_layout_general_color_manipulation(QVBoxLayout* target)
{
    view_->setup_layout_general_color_manipulation(target);
}
