/*
 * Renders the main image at full size, with crop and watermark applied, and writes it to disk with
 * a color profile and a description. save_image settles the target path, puts up a wait box and
 * hands over to write_saved_image on a later event loop turn, which takes the pixels from
 * generate_full_image and the tag text from output_description. The accessors for the input image
 * and the crop rectangle switch between a shown reference slot and the main image. Rendering works
 * through the view's own visible_area, view_offset and view_scale, so it changes state the rest of
 * the view shares.
 */
#include "window_view.h"

#include "main_window.h"

#include "window_generation.h"

#include "prompts/GeneratedImageNames.h"
#include "ai_result_files.h"
#include "ai_watermark_geometry.h"
#include "app_settings.h"
#include "display_mapping.h"
#include "join_path.h"
#include "prompt_ui/ref_image_bar.h"
#include "save_image_name.h"
#include "prompt_ui/widget_reference.h"

#include "vel/core/timer.h"
#include "vel/image/save_libraries.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/dialog_please_wait.h"
#include "vel/ui/file_dialog.h"
#include "vel/ui/message_box.h"
#include "vel/ui/widget_image_area.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <lcms2.h>

#include <cstring>

namespace {

// Null means that no reference slot is shown, either because the index is negative or because
// there is no bar; callers then fall back to the main image.
widget_reference* shown_slot(const ref_image_bar* bar, int index)
{
    return index >= 0 && bar ? bar->slotAt(index) : nullptr;
}

// deleteLater leaves the deletion to the event loop, so the box may still be on the call stack or
// have events pending when this runs.
void close_wait_dialog(QWidget* wait)
{
    wait->close();
    wait->deleteLater();
}

} // namespace

// The result points into the slot's or the main image's own pixels and owns nothing, so it must
// not be used after that image is replaced. A missing image gives an empty access.
vel::image_access_argb32 window_view::get_input_image()
{
    if (widget_reference* slot = shown_slot(win.ref_bar(), shown_reference_index)) {
        if (slot->image.isNull())
            return {};
        // The converted image is stored back into the slot because the returned pointer refers to
        // its pixels; a local copy would be gone on return. Both accepted formats use four bytes
        // per pixel, which the cast below relies on.
        if (slot->image.format() != QImage::Format_ARGB32 && slot->image.format() != QImage::Format_RGB32)
            slot->image = vel::image_unified<vel::image_crossbreed>(slot->image.convertToFormat(QImage::Format_ARGB32));
        return {reinterpret_cast<vel::pixel_argb*>(slot->image.data_ptr()), slot->image.width(), slot->image.height(),
                0};
    }
    if (main_image.width() <= 0 || main_image.height() <= 0)
        return {};
    return main_image.to_image_access_argb32();
}

// Returns a reference, so a caller that changes the rectangle changes the slot's own crop or
// main_selection, whichever belongs to the shown image.
vel::grabbable_rect& window_view::rect_crop()
{
    if (widget_reference* slot = shown_slot(win.ref_bar(), shown_reference_index))
        return slot->rect_crop;
    return main_selection;
}

const vel::grabbable_rect& window_view::rect_crop() const
{
    if (const widget_reference* slot = shown_slot(win.ref_bar(), shown_reference_index))
        return slot->rect_crop;
    return main_selection;
}

// Draws the chosen part of the main image at scale 1, then lays the watermark over it. Gives a
// null image when there is no main image or the output area is empty.
vel::image_unified<vel::image_crossbreed> window_view::generate_full_image(bool include_annotations, const QRect& area,
                                                                          bool include_watermark)
{
    const QSize size(main_image.width(), main_image.height());
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const bool selection_on = win.header().selection_checkbox() && win.header().selection_checkbox()->isChecked();
    const QRect out = display_mapping::output_area(selection_on, area, size, rect_crop().rect);
    if (out.width() <= 0 || out.height() <= 0)
        return {};
    // The area's origin and the scale are not arguments of compute_in_bands, so these members are
    // set before the call. They keep the new values after it.
    visible_area = out;
    view_offset = out.topLeft();
    view_scale = 1;

    QImage pixels(out.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels; zero makes them fully transparent before the bands are
    // drawn.
    pixels.fill(0u);
    vel::image_unified<vel::image_crossbreed> output(pixels);
    compute_in_bands(main_image.to_image_access_argb32(), output, QRect(QPoint(0, 0), out.size()), true, false,
                     include_annotations);

    if (include_watermark && !watermark_image.isNull()) {
        const int corner =
            win.settings().value(app_settings::watermark_corner, app_settings::watermark_corner_default).toInt();
        // The place is worked out on the whole image, not on the crop, so cropping does not move
        // the mark relative to the picture. With a crop starting at (100, 50), a mark placed at
        // (900, 700) is drawn at (800, 650) and may fall partly or wholly outside the output.
        const QRectF place = ai_watermark_geometry::ai_watermark_rect(QSizeF(size), watermark_path, watermark_image.size(), corner);
        // The size is cut to whole pixels, so a mark less than one pixel wide or high becomes 0
        // and is skipped.
        const QSize target(int(place.width()), int(place.height()));
        if (target.width() > 0 && target.height() > 0) {
            // The mark is resampled just when its size differs from the target, which keeps an
            // exact fit sharp.
            const QImage mark = watermark_image.size() == target
                                    ? QImage(watermark_image)
                                    : QImage(watermark_image.scaled_bilinear(target.width(), target.height()));
            QPainter painter(&output);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(place.topLeft() - view_offset, mark);
        }
    }
    return output;
}

// Builds the filter string for a Qt file dialog, as in "JPEG(*.jpg *.jpeg);;PNG(*.png)". Patterns
// are joined by spaces and formats by two semicolons.
QString window_view::image_output_filters(bool with_png)
{
    static const QList<QPair<QString, QStringList>> formats = {
        {QStringLiteral("JPEG"), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}},
        {QStringLiteral("PNG"), {QStringLiteral("*.png")}},
        {QStringLiteral("TIFF"), {QStringLiteral("*.tif"), QStringLiteral("*.tiff")}},
        {QStringLiteral("Bitmap"), {QStringLiteral("*.bmp")}},
        {QStringLiteral("Tagra"), {QStringLiteral("*.tga"), QStringLiteral("*.tagra")}},
    };
    QString text;
    for (const auto& format : formats) {
        if (format.first == QLatin1String("PNG") && !with_png)
            continue;
        text += format.first + "(" + format.second.join(' ') + ");;";
    }
    // Each entry ends in ";;", so the last two characters are a separator with nothing after it.
    text.chop(2);
    return text;
}

// Copies row by row because source and target may pad their rows differently. The reserved field
// counts extra pixels per source row: with width 100 and reserved 4, row 2 starts at pixel 208,
// and 400 bytes are copied from there.
vel::image_unified<vel::image_freeimage> window_view::image_unified_from_access(vel::image_access_argb32 access)
{
    vel::image_unified<vel::image_freeimage> copy(access.width, access.height, false);
    if (access.width <= 0 || access.height <= 0 || !access.data)
        return copy;
    const std::size_t row_pixels = std::size_t(access.width) + std::size_t(access.reserved);
    for (int y = 0; y < access.height; ++y)
        std::memcpy(copy.data_row(y), access.data + row_pixels * std::size_t(y), std::size_t(access.width) * 4);
    return copy;
}

// An empty string means the user cancelled; value(0) also gives an empty string for an empty
// selection.
QString window_view::save_target_from_dialog()
{
    vel::file_dialog dialog(&win, tr("Save Image"),
                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                            image_output_filters(true));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// The settings decide whether prompt and model are included. The model name is passed on just when
// the relay lists the current model id among its available models; otherwise it is nullopt. An
// empty result tells write_saved_image to leave the tag out.
QByteArray window_view::output_description() const
{
    const QJsonObject description = ai_result_files::description(
        win.settings().value(app_settings::metadata_save_prompt, app_settings::metadata_save_prompt_default)
            .toBool(),
        win.settings().value(app_settings::metadata_save_ai_model, app_settings::metadata_save_ai_model_default)
            .toBool(),
        metadata_prompt,
        win.generation().relay().get_available_models().contains(win.generation().current_model_id())
            ? std::optional<QString>(metadata_model)
            : std::nullopt);
    return description.isEmpty() ? QByteArray() : ai_result_files::description_text(description).toUtf8();
}

void window_view::save_image()
{
    const bool asset_shown = main_view_kind == MainViewKind::cloud_asset;
    QString target;
    QString shown_file = main_view_file;
    // Read once at the start, since set_save_folder below may change the list, and passed on so
    // that write_saved_image knows whether the user picked the file.
    const bool from_dialog = win.folder().recent_project_folders().isEmpty();
    if (from_dialog) {
        target = save_target_from_dialog();
        if (target.isEmpty())
            return;
        shown_file = target;
    }
    if (!image_area || image_area->image.width() <= 0 || image_area->image.height() <= 0)
        return;
    // A cloud asset shown while project folders exist leaves the save folder alone. Otherwise the
    // folder of the shown or picked file becomes the save folder.
    if (!(asset_shown && !win.folder().recent_project_folders().isEmpty()))
        win.folder().set_save_folder(QFileInfo(shown_file).absolutePath());
    if (!win.folder().recent_project_folders().isEmpty()) {
        // Generated names keep PNG for a PNG source and use JPEG for the rest: "a.PNG" gives
        // ".png", "a.tif" gives ".jpeg".
        const QString suffix =
            QFileInfo(main_view_file).suffix().toLower() == QLatin1String("png") ? QStringLiteral(".png")
                                                                                 : QStringLiteral(".jpeg");
        target = join_path(win.folder().project_folder(),
                           {save_image_name(asset_shown ? main_view_asset : main_view_file,
                                            vel::generatedImageTimestampSuffix(), suffix)});
    }

    auto* wait = new dialog_please_wait(&win, tr("Saving..."), tr("Saving... please wait..."));
    wait->setWindowModality(Qt::ApplicationModal);
    wait->show();
    // The work follows on a later turn, once the box can be painted, instead of
    // handling events inside this call.
    const QPointer<dialog_please_wait> box(wait);
    QTimer::singleShot(0, this, [this, box, target, from_dialog] { write_saved_image(box, target, from_dialog); });
}

// Each way out of this method closes the wait box, which is application modal and would otherwise
// keep the program blocked. A new early return has to do the same.
void window_view::write_saved_image(QWidget* saving_box, const QString& target, bool from_dialog)
{
    const auto close_box = [saving_box] {
        if (saving_box)
            close_wait_dialog(saving_box);
    };
    // The view may have changed meanwhile: what it shows now is saved.
    if (!image_area || image_area->image.width() <= 0 || image_area->image.height() <= 0) {
        close_box();
        return;
    }
    vel::timer t("save_image", true, 0, vel::timer::hierarchy_mode_default(), true);
    // The saved file carries the watermark but not the annotations. The empty rectangle names no
    // particular area, so the crop setting can decide.
    const vel::image_unified<vel::image_crossbreed> output = generate_full_image(false, QRect(), true);
    if (output.isNull()) {
        close_box();
        return;
    }
    t.add_step("calculation", 0);

    vel::image_unified<vel::image_freeimage> file(output);
    // An image without a profile of its own gets sRGB. That handle is created here and so closed
    // here, while the view's profile stays open for further use.
    if (image_area->image.profile) {
        file.set_icc_profile(image_area->image.profile);
    } else {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        file.set_icc_profile(static_cast<void*>(srgb));
        cmsCloseProfile(srgb);
    }
    if (const QByteArray description = output_description(); !description.isEmpty())
        file.exif_tags.insert(QStringLiteral("XMP-dc:Description"), QString::fromUtf8(description));

    const QString suffix = QFileInfo(target).suffix().toLower();
    // Quality applies to JPEG names, in any letter case, with 85 as the default; other formats get
    // -1.
    const int quality = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
                            ? win.settings().value(QStringLiteral("settings_jpeg_quality"), 85).toInt()
                            : -1;
    const bool saved = file.save(target, quality, vel::save_libraries::freeimage, true, false, false);
    t.add_step("save image", 0);
    if (!saved) {
        // Closed before the error appears, so the user does not face two modal boxes at once.
        close_box();
        vel::message_box::critical(&win, tr("Save Image Failed"),
                                   tr("The image could not be saved to:\n\n%1").arg(target), QMessageBox::Ok);
        return;
    }
    // A file picked in the dialog becomes the one shown in the view; a file with a generated name
    // does not.
    if (from_dialog)
        do_load_image(target, false);
    close_box();
}
