/*
 * Computes the pixels the main view and the navigator show. update_image brings the scene, zoom
 * and buffers into line with the current input, then lets compute_in_bands fill the display image
 * and its premultiplied copy on several threads. visible_area, view_scale and view_offset are
 * shared between the two views, so set_mapping_from_view has to run for a view just before that
 * view's pixels are computed. Widget state reaches the pixel kernel only as the plain struct from
 * kernel_input, which is read on the GUI thread.
 */
#include "window_view.h"

#include "main_window.h"

#include "display_mapping.h"
#include "display_premultiplied.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include "vel/core/timer.h"
#include "vel/image/image_threaded_process.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QGraphicsScene>
#include <QScrollBar>

#include <cmath>

namespace {

bool checked(const QAbstractButton* button)
{
    return button && button->isChecked();
}

// Each factor is widened before multiplying: 40000 by 40000 pixels of 4 bytes are 6.4 billion
// bytes, more than a 32-bit int holds.
std::uint64_t image_bytes(int width, int height, int bytes_per_pixel)
{
    return std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(bytes_per_pixel);
}

// A display image of that size, created only when the size changed; true when it was created.
bool ensure_size(vel::image_unified<vel::image_crossbreed>& image, QSize size)
{
    // The format counts as well as the size. When this returns true the old pixels are gone and
    // the image is plain opaque black, so the caller has to recompute all of it, not just a
    // region.
    if (image.size() == size && image.format() == QImage::Format_ARGB32)
        return false;
    QImage fresh(size, QImage::Format_ARGB32);
    fresh.fill(0xFF000000u);
    image = vel::image_unified<vel::image_crossbreed>(fresh);
    return true;
}

} // namespace

// A missing fader counts as 0. A logarithmic one stores its exponent times 100000, so a value of 0
// gives a factor of 1 and 100000 gives 10.
float window_view::fader_float(const vel::fader* fader)
{
    if (!fader)
        return 0;
    return fader->logarithmic ? float(std::pow(10.0, fader->value() / 100000.0)) : float(fader->value());
}

display_kernel_input window_view::kernel_input() const
{
    display_kernel_input in;
    in.contrast = fader_float(contrast_fader);
    in.chroma = fader_float(chroma_fader);
    in.luminance = fader_float(luminance_fader);
    in.contrast_x8 = checked(contrast_x8_button);
    in.chroma_x8 = checked(chroma_x8_button);
    in.luminance_x8 = checked(luminance_x8_button);
    // Without the section's eye button the adjustments apply, as the button is checked at start.
    in.adjustments_on = !adjustments_button || adjustments_button->isChecked();
    in.hatching_button = checked(win.sidebars().hatching_button_widget());
    in.icc_button = checked(win.sidebars().icc_button_widget());
    in.background_rgb = view_background_color.rgb() & 0xFFFFFFu;
    in.device_pixel_ratio = 1;
    if (image_area && image_area->view && image_area->view->view)
        in.device_pixel_ratio = float(image_area->view->view->viewport()->devicePixelRatioF());
    in.view_offset_x = float(view_offset.x());
    in.view_offset_y = float(view_offset.y());
    in.view_scale = view_scale;
    // This hands out a bare pointer into the layer without copying it; constBits does not detach.
    // The layer must therefore not be replaced or resized while the struct is in use. The same
    // holds for the icc_lut entries below.
    if (!drawing_layer.isNull() && drawing_layer.format() == QImage::Format_ARGB32)
        in.drawing_layer = {reinterpret_cast<vel::pixel_argb*>(const_cast<uchar*>(drawing_layer.constBits())),
                            drawing_layer.width(), drawing_layer.height(), 0};
    in.reference_shown = shown_reference_index >= 0;
    in.icc_lut = icc_lut.is_identity() ? nullptr : icc_lut.entries();
    return in;
}

// Computes one tile on the calling thread. It reads the widgets on each call, so it belongs on the
// GUI thread, and it uses whichever view mapping was set last. The leading :: picks the free
// function; without it the name would mean this method.
void window_view::calc_image(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                            const QRect& tile, const QRect& area, bool no_clipping_hatch, bool apply_display_table,
                            bool include_drawing_layer)
{
    ::calc_image(source, dest, tile, area, no_clipping_hatch, apply_display_table, include_drawing_layer,
                 kernel_input());
}

// Fills the region of dest and, if asked, the same rows of the premultiplied copy. The band
// function captures locals by reference, so all bands have to be finished before this returns.
void window_view::compute_in_bands(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                                  const QRect& region, bool no_clipping_hatch, bool apply_display_table,
                                  bool include_drawing_layer, QImage* premultiplied)
{
    // The widgets are read here, on the GUI thread; the bands only see the copy.
    const display_kernel_input in = kernel_input();
    const QRect area = visible_area;
    dest.data_ptr();
    uchar* copy = nullptr;
    qsizetype copy_pitch = 0;
    if (premultiplied) {
        // A new copy starts with undefined pixels and only the region gets written, so a caller
        // passing a partial region must have filled a matching copy beforehand.
        if (premultiplied->size() != dest.size() || premultiplied->format() != QImage::Format_ARGB32_Premultiplied)
            *premultiplied = QImage(dest.size(), QImage::Format_ARGB32_Premultiplied);
        premultiplied->setDevicePixelRatio(dest.devicePixelRatio());
        // bits() detaches a shared QImage, so it is called once here, before the threads start;
        // the bands then write through this one pointer.
        copy = premultiplied->bits();
        copy_pitch = premultiplied->bytesPerLine();
    }
    // Each display pixel reads a source pixel of its own, most of them in other cache lines.
    constexpr int bytes_per_pixel = 64;
    vel::image_threaded_process<0>(
        region,
        [&](const QRect& band) {
            ::calc_image(source, dest, band, area, no_clipping_hatch, apply_display_table, include_drawing_layer, in);
            if (copy)
                premultiply_rows(dest, copy, copy_pitch, band);
        },
        false, bytes_per_pixel);
}

// Scene units are input pixels, so the view's corners give the visible part of the image directly.
// view_scale is the number of input pixels per display pixel: a zoom of 2 at a device pixel ratio
// of 1.5 gives 1 / 2 / 1.5, about 0.33.
void window_view::set_mapping_from_view(QGraphicsView* view, QSize input, double device_pixel_ratio)
{
    const QPointF p0 = view->mapToScene(QPoint(0, 0));
    const QPointF p1 = view->mapToScene(QPoint(view->viewport()->width(), view->viewport()->height()));
    visible_area = display_mapping::visible_area(p0, p1, input);
    view_scale = float(1.0 / view->transform().m11() / device_pixel_ratio);
    view_offset = p0;
}

void window_view::fill_display_black()
{
    QGraphicsView* view = image_area->view->view;
    const double d = view->viewport()->devicePixelRatioF();
    ensure_size(image_area->modified, QSize(int(std::lroundf(float(view->viewport()->width() * d))),
                                            int(std::lroundf(float(view->viewport()->height() * d)))));
    image_area->modified.fill(0xFF000000u);
    image_area->modified.setDevicePixelRatio(d);
    if (navigator && navigator->navigation) {
        ensure_size(image_area->navigation_image, navigator->navigation->viewport()->size());
        image_area->navigation_image.fill(0xFF000000u);
        navigator->navigation->viewport()->update();
    }
    view->viewport()->update();
    win.update();
}

// Takes over an input of another size while keeping the same part of the picture in sight at the
// same size on screen. The old size, zoom and centre are read first, because replacing the image
// and setting the zoom would lose them.
void window_view::refit_for_new_input(vel::image_access_argb32 input)
{
    vel::view_widget* widget = image_area->view;
    QGraphicsView* view = widget->view;
    const int old_w = image_area->image.width();
    const int old_h = image_area->image.height();
    const float zoom = widget->get_zoom_level();
    const int sv = view->verticalScrollBar()->isVisible() ? 9 : 0;
    const int sh = view->horizontalScrollBar()->isVisible() ? 9 : 0;
    const QPointF centre =
        view->mapToScene(QPoint((view->viewport()->width() - sv) / 2, (view->viewport()->height() - sh) / 2));

    image_area->image = image_unified_from_access(input);
    image_area->image.create_transform(display_profile);
    const QRectF rect(0, 0, input.width, input.height);
    // The other views show the whole picture, so they are simply fitted; the main view gets its
    // own zoom and centre below.
    for (QGraphicsView* v : widget->scene->views()) {
        v->viewport()->update();
        if (v != view)
            v->fitInView(rect, Qt::KeepAspectRatio);
    }
    // An empty old copy has no size to keep the zoom relative to.
    if (old_w <= 0 || old_h <= 0)
        return;
    // Going from 1000 by 1000 to 2000 by 2000 turns a zoom of 1 into 0.5, and a centre at x = 250
    // moves to x = 500.
    widget->set_zoom_level(zoom * float(old_w + old_h) / float(input.width + input.height));
    view->centerOn(centre.x() * input.width / old_w, centre.y() * input.height / old_h);
}

// The region is in viewport coordinates, and an empty one stands for the whole viewport. The
// navigator is recomputed in full even when the region is small.
void window_view::update_image(const QRect& region)
{
    if (view_update_blocked || !view_ready || !image_area || !image_area->view || !image_area->view->view)
        return;
    vel::view_widget* widget = image_area->view;
    auto* view = widget->view;
    vel::timer t("update_image", true,
                 image_bytes(image_area->image.width(), image_area->image.height(), image_area->image.bytes_per_pixel()),
                 vel::timer::hierarchy_mode_default(), true);

    // A layer of another size is replaced by an empty one, which drops its strokes. reset_drawing
    // relies on this to get a usable layer back after clearing it.
    if (drawing_layer.width() != main_image.width() || drawing_layer.height() != main_image.height())
        drawing_layer = vel::image_unified<vel::image_crossbreed>::zeroed(main_image.width(), main_image.height());
    t.add_step("image_markings", 0);

    // The reference on show has lost its image, so the view goes back to the main image and this
    // pass ends.
    if (shown_reference_index >= 0 && win.ref_bar() && win.ref_bar()->slotAt(shown_reference_index)
        && !win.ref_bar()->slotAt(shown_reference_index)->hasImage()) {
        setup_reference_image_view(-1);
        zoom_to_fit();
        return;
    }

    view->overlay = &image_area->modified;
    if (navigator && navigator->navigation)
        navigator->navigation->overlay = &image_area->navigation_image;

    const vel::image_access_argb32 input = get_input_image();
    if (input.width == 0 || input.height == 0) {
        fill_display_black();
        return;
    }

    const QRectF input_rect(0, 0, input.width, input.height);
    // The mapping relies on scene units being input pixels, so this comes before anything that
    // converts coordinates.
    for (QGraphicsView* v : widget->scene->views())
        if (v->sceneRect() != input_rect)
            v->setSceneRect(input_rect);
    if (widget->get_zoom_level() <= 0) {
        widget->set_zoom_level(1);
        zoom_to_fit();
        view->viewport()->update();
    }

    if (close_ref_view_button) {
        const QSize hint = close_ref_view_button->sizeHint();
        const QRect place(QPoint(view->viewport()->width() / 2 - hint.width() / 2, 10), hint);
        if (close_ref_view_button->geometry() != place)
            close_ref_view_button->setGeometry(place);
    }
    t.add_step("init", 0);

    // This changes zoom and scroll position, so it has to come before set_mapping_from_view.
    if (input.width != image_area->image.width() || input.height != image_area->image.height()) {
        refit_for_new_input(input);
        t.add_step("refit image_loaded", 0);
    }

    const double d = view->viewport()->devicePixelRatioF();
    const QSize display_size(int(std::lroundf(float(view->viewport()->width() * d))),
                             int(std::lroundf(float(view->viewport()->height() * d))));
    QRect viewport_region = region;
    if (ensure_size(image_area->modified, display_size))
        viewport_region = QRect();
    image_area->modified.setDevicePixelRatio(d);

    const QSize input_size(input.width, input.height);
    set_mapping_from_view(view, input_size, d);
    const std::optional<QRect> part = display_mapping::display_region(viewport_region, d, display_size);
    t.add_step("A", 0);
    if (!part)
        return;

    // The copy the view paints follows the display image; one out of step is made whole first.
    const bool copy_in_step = view->overlay_premultiplied == &display_premultiplied
        && view->overlay_premultiplied_of == image_area->modified.cacheKey()
        && display_premultiplied.size() == image_area->modified.size();
    // A full pass rewrites the whole copy anyway; only a partial one needs the rest of it brought
    // up to date first.
    if (!copy_in_step && *part != image_area->modified.rect())
        premultiply_in_bands(image_area->modified, display_premultiplied);
    compute_in_bands(input, image_area->modified, *part, false, true, true, &display_premultiplied);
    view->overlay_premultiplied = &display_premultiplied;
    // Writing to an image changes its cacheKey, so the key is taken after the computation.
    view->overlay_premultiplied_of = image_area->modified.cacheKey();
    t.add_step("image_displayed", int(image_bytes(display_size.width(), display_size.height(), 4) * 2));

    if (navigator && navigator->navigation) {
        QGraphicsView* nav = navigator->navigation;
        ensure_size(image_area->navigation_image, nav->viewport()->size());
        // This overwrites the main view's mapping, which is finished with by now. The ratio is 1
        // because the navigator's image is sized in the viewport's logical pixels.
        set_mapping_from_view(nav, input_size, 1);
        t.add_step("B", 0);
        compute_in_bands(input, image_area->navigation_image, image_area->navigation_image.rect(), false, true, true);
        t.add_step("image_displayed_navigator",
                   int(image_bytes(image_area->navigation_image.width(), image_area->navigation_image.height(), 4)
                       * 2));
        nav->viewport()->update();
    }
    view->viewport()->update();
}

// Only refreshes the table; the picture changes with the next update_image.
void window_view::update_icc_lut()
{
    icc_lut.update_icc_lut(main_image.get_icc_profile_transform());
}

void window_view::zoom_to_fit()
{
    if (navigator)
        navigator->zoom_to_fit();
}
