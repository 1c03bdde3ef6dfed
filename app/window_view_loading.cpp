/*
 * Brings a picture into the main view and resets what belonged to the previous one. Pixels come
 * from a local file, a cloud asset or an unsaved image; they are made 32 bit sRGB in main_image,
 * copied to the image area, and then setup_main_view records what is shown. For a file, load_image
 * picks the quickest source of pixels, reads the description alongside and queues the neighbours.
 * Order matters: the relative zoom is saved while the old main_image is still there, and notices
 * and prompts are set after setup_main_view, which clears them.
 */
#include "window_view.h"

#include "main_window.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/QuickStartGridWidget.h"
#include "ai_result_files.h"
#include "app_settings.h"
#include "dam/dam_settings.h"
#include "bridges/exiftool.h"
#include "dam/main_view_clock.h"
#include "main_window_log.h"
#include "dam/nexo_file_bar.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"
#include "dam/widget_thumbnail.h"
#include "view_load_notice.h"

#include "vel/core/timer.h"
#include "vel/image/background_image_loader_freeimage.h"
#include "vel/image/folder_navigation.h"
#include "vel/image/image_decode_ahead.h"
#include "vel/image/image_file_problem.h"
#include "vel/image/image_thread_registry.h"
#include "vel/image/image_threaded_process.h"
#include "vel/image/shared_color_transforms.h"
#include "vel/log/toolkit_log.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/scene_image.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>

#include <chrono>
#include <cstdint>

#include <lcms2.h>

namespace {

constexpr bool with_raw_files = true;
// Used both to ask exiftool for the tag and as the key in tag maps, so the two must stay the same.
const QString description_tag = QStringLiteral("XMP-dc:Description");

// Fully transparent pixels become transparent white, so that scaling never pulls in their colour.
void whiten_transparent(unsigned char* first, int width, int height, int pitch)
{
    vel::image_threaded_process<0>(
        QRect(0, 0, width, height),
        [=](const QRect& band) {
            // A band supplies only its range of rows, and each row is walked over the full width.
            // Alpha is the top byte: 0x00123456 becomes 0x00FFFFFF, while 0x01123456 is left as it
            // is.
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(first + std::ptrdiff_t(y) * pitch);
                for (int x = 0; x < width; ++x)
                    if ((row[x] >> 24) == 0)
                        row[x] = 0x00FFFFFFu;
            }
        },
        false);
}

} // namespace

// Changes the pixels in place and handles 4 byte pixels only; anything else, an empty image
// included, is returned untouched, so callers convert to 32 bits first. With opaque set, the
// search for transparent pixels is skipped. The colour conversion is compiled only for the
// FreeImage kind, which carries a profile and its transform.
template<class Image>
void window_view::fixup_image(Image& image, bool opaque) const
{
    if (image.width() <= 0 || image.height() <= 0 || image.bytes_per_pixel() != 4)
        return;
    if (!opaque)
        whiten_transparent(image.data_ptr(), image.width(), image.height(), image.bytes_per_line());
    if constexpr (std::is_same_v<Image, vel::image_unified<vel::image_freeimage>>) {
        void* transform = image.get_icc_profile_transform();
        // A picture of 16 megapixels or more is worth finding out once whether its transform (sRGB to
        // sRGB, for one) changes any colour at all.
        const bool large = std::int64_t(image.width()) * image.height() >= (std::int64_t(1) << 24);
        if (!transform) {
            qCDebug(vel::transform_log) << "apply_icc_profile No icc_profile_transform";
        } else if (!vel::shared_color_transforms::leaves_colours_alone(transform, large)) {
            // Finding out costs more than one small picture's transform, but it is done once.
            if (!large)
                vel::shared_color_transforms::find_out_meanwhile(transform);
            // Plain values are captured for the worker bands, which then write to separate rows of
            // the same buffer.
            unsigned char* first = image.data_ptr();
            const int width = image.width();
            const int pitch = image.bytes_per_line();
            vel::image_threaded_process<0>(
                QRect(0, 0, width, image.height()),
                [=](const QRect& band) {
                    unsigned char* row = first + std::ptrdiff_t(band.top()) * pitch;
                    // Input and output are the same rows, which works because pixel size and pitch
                    // are equal on both sides. The two last arguments are plane strides, which
                    // matter only for planar formats.
                    cmsDoTransformLineStride(transform, row, row, cmsUInt32Number(width),
                                             cmsUInt32Number(band.height()), cmsUInt32Number(pitch),
                                             cmsUInt32Number(pitch), 1, 1);
                },
                false);
        }
        // The image is labelled sRGB even when no transform ran, so a later display transform
        // starts from sRGB in every case. The handle is closed right after, so nothing may go on
        // using it.
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        image.set_icc_profile(static_cast<void*>(srgb));
        cmsCloseProfile(srgb);
    }
}

// The template's body is in this source file, so other files can link only against the kinds
// instantiated here; a further image type needs its own line.
template void window_view::fixup_image(vel::image_unified<vel::image_freeimage>&, bool) const;
template void window_view::fixup_image(vel::image_unified<vel::image_crossbreed>&, bool) const;

// Opens a file, or the first picture of a folder. A folder path shorter than three characters,
// such as "/", ends the call before anything changes. With keep_project_folder the project stays
// as it is, but the breadcrumbs are still refreshed.
void window_view::do_load_image(const QString& path, bool keep_project_folder)
{
    vel::timer t("do_load_image", true, 0, vel::timer::hierarchy_mode_default(), true);
    const QFileInfo info(path);
    QString folder = QDir(info.isDir() ? info.absoluteFilePath() : info.absolutePath()).absolutePath();
    if (!folder.endsWith('/'))
        folder += '/';
    // The root folder is never a project folder.
    if (folder.size() < 3)
        return;

    if (!keep_project_folder)
        win.switch_project_folder(folder, path);
    win.update_local_breadcrumb();
    if (win.dam().file_bar())
        win.dam().file_bar()->refresh_breadcrumb();

    // The view page first, so that the picture is fitted to the view's own size.
    if (win.view_stack())
        win.view_stack()->setCurrentIndex(0);
    // For a folder this returns at once, since load_image accepts only existing files; the branch
    // below then finds a picture.
    load_image(path);
    update_icc_lut();

    if (info.isDir()) {
        if (view_ready) {
            // The nested call gets a file and so goes no deeper. It does its own update_image,
            // which is why only the file branch calls it here. Before view_ready a folder opens no
            // picture.
            const QFileInfo first = vel::next_prev_file_in_folder(folder, 1, with_raw_files, vel::file_sorting_name);
            if (first.isFile())
                do_load_image(first.absoluteFilePath(), false);
            else
                show_empty_folder();
        }
    } else {
        update_image(QRect());
    }
    if (image_area)
        image_area->update();
    win.update_token_prices();
}

// Empties the view and switches to the Quick Start page, which is index 1 of the stack; index 0 is
// the picture view. Both settings are cleared so that the next start does not bring back a picture
// from another folder.
void window_view::show_empty_folder()
{
    setup_main_view(MainViewKind::none, QString());
    win.settings().setValue(app_settings::image_loaded, QString());
    win.settings().setValue(app_settings::settings_file_last_image, QString());
    win.ensureQuickStartLoaded();
    if (win.quickstart_grid())
        win.quickstart_grid()->setMode(QuickStartGridWidget::Browse);
    if (win.view_stack())
        win.view_stack()->setCurrentIndex(1);
    win.update_thumbnail_bar();
}

// Loads and shows one local file. Pixels come from the loader's buffer if it has them, else from a
// result decoded ahead, else from disk. A file that cannot be decoded still goes through the whole
// path with an empty main_image and ends in a notice.
void window_view::load_image(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    // Must come before main_image is replaced, because the zoom is stored relative to the old
    // picture's size.
    relative_zoom_push();
    vel::timer t("load_image " + path.toStdString(), true, 0, vel::timer::hierarchy_mode_default(), true);
    // Taken even if the buffer turns out to have the picture, because its description can still
    // save the exiftool read.
    const std::optional<written_file> written = take_written_file(path);
    const std::optional<QString> written_description = written ? written->description : std::nullopt;
    // The description is read while the picture decodes.
    vel::exiftool::pending_read description_read;
    // Also started for a just written file that was saved without a description; the result is
    // collected further down, after the picture is set up.
    if (!written_description)
        description_read = vel::exiftool::start_specific_tags_read(path, {description_tag});
    // The picture shown so far goes; its pages are handed back off this thread.
    if (main_image)
        vel::image_thread_registry::release_meanwhile(std::move(main_image));
    {
        const auto start = std::chrono::steady_clock::now();
        vel::timer lookup("", false, 0, vel::timer::hierarchy_mode_default(), true);
        QDateTime cached_time;
        vel::image_unified<vel::image_freeimage> cached = image_loader->load_buffered_image(path, cached_time);
        // A buffer miss shows as an image without size.
        if (cached.width() > 0 && cached.height() > 0) {
            main_image = std::move(cached);
            main_image_time = cached_time;
            const double seconds =
                double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                           .count())
                / 1e6;
            qCInfo(main_window_log).noquote() << QStringLiteral("Loaded image \"%1\" from buffer in %2s.")
                                                     .arg(path)
                                                     .arg(seconds, 0, 'g', 6);
            t.add_step("load_image loading from buffer", 0);
        } else if (written) {
            // A result just saved: its pixels were decoded from the bytes meanwhile.
            main_image = vel::image_unified<vel::image_freeimage>();
            // The pointer is valid here because expect_written_file keeps no entry without a
            // decoder.
            main_image.load_decoded_ahead(path, *written->ahead);
            main_image_time = written->modified;
        } else {
            t.add_step("load_image tried loading from buffer but isn't buffered or outdated", 0);
            main_image = vel::image_unified<vel::image_freeimage>();
            main_image.load(path, false, false, true);
            main_image_time = QFileInfo(path).lastModified();
        }
    }
    t.add_step("decode and tags", 0);
    // Passing on that the decoder found the picture opaque saves fixup_image the pass over its
    // pixels.
    prepare_main_image_for_view(main_image.decoded_opaque);
    t.add_step("prepare for view", 0);
    setup_main_view(MainViewKind::local_file, path);
    // After setup_main_view, which clears the notice of the previous picture and would wipe this
    // one too.
    if (main_image.width() <= 0 || main_image.height() <= 0)
        show_load_problem(path);
    apply_zoom_on_load();
    t.add_step("setup and zoom", 0);
    vel::exif_tag_map description;
    if (written_description) {
        description.insert(description_tag, *written_description);
    } else {
        // The flag is set back to false, not to its former value, so this bracket must not be
        // placed inside another one.
        view_update_blocked = true;
        description = vel::exiftool::take_specific_tags(description_read);
        view_update_blocked = false;
    }
    // Also has to follow setup_main_view, which empties the prompt and makes the Back button
    // inactive.
    show_metadata_prompt(description);
    t.add_step("description", 0);
    preload_neighbours(path);
    // The rebuild's deferred step selects the tile of the shown file.
    if (view_ready)
        win.update_thumbnail_bar();
}

// Takes main_image from its decoded form to the displayed one: 32 bits, then fixup_image, then the
// display transform, then the copy in the image area. The conversion comes first because
// fixup_image ignores other pixel sizes, and the transform comes last because fixup_image replaces
// the profile. An empty picture skips these steps but still replaces the one on display.
void window_view::prepare_main_image_for_view(bool opaque)
{
    vel::timer t("prepare_main_image_for_view", true, 0, vel::timer::hierarchy_mode_default(), true);
    if (main_image.width() > 0 && main_image.height() > 0) {
        main_image.convert_to_32_bits();
        fixup_image(main_image, opaque);
        t.add_step("fixup", 0);
        main_image.create_transform(view_display_profile);
        t.add_step("display transform", 0);
    }
    if (image_area) {
        image_area->image = main_image;
        t.add_step("copy into the display area", 0);
        // The scene's item gives the views the image's extent; the pixels come from the display image.
        // It stays blank: one of the right size is kept, so that no new mapping waits for the old one's release.
        const QSize extent(qMax(main_image.width(), 1), qMax(main_image.height(), 1));
        if (image_area->canvas.size() != extent) {
            vel::image_thread_registry::release_meanwhile(std::move(image_area->canvas));
            image_area->canvas = vel::image_unified<vel::image_crossbreed>::zeroed(extent.width(), extent.height());
        }
        image_area->view->set_image(&image_area->canvas, false);
        image_area->view->item->mark_blank();
    }
}

// Fits the new picture, then goes back to the saved relative zoom unless fit_on_load was set.
// Needs relative_zoom_push to have run on the previous picture and main_image to hold the new one.
void window_view::apply_zoom_on_load()
{
    // Saved first because zooming can set fit_on_load through the view's on_zoom_changed handler.
    // For the same reason it is put back to false after the relative zoom is restored, or the next
    // picture would be fitted.
    const bool fit_before = fit_on_load;
    view_update_blocked = true;
    zoom_to_fit();
    view_update_blocked = false;
    if (!fit_before) {
        relative_zoom_pop();
        fit_on_load = false;
    }
    if (image_area)
        image_area->view->view->viewport()->update();
}

// Remembers a single file whose pixels are already being decoded, so that load_image need not read
// it again. Call it once the file is completely written: size and time are taken from disk here
// and compared later. Each call drops the former entry, also when ahead is null.
void window_view::expect_written_file(std::unique_ptr<vel::image_decode_ahead> ahead,
                                      const vel::exif_tag_map& written_tags)
{
    expected_file.reset();
    if (!ahead)
        return;
    const QFileInfo file(ahead->path());
    written_file expected;
    expected.path = file.absoluteFilePath();
    expected.size = file.size();
    expected.modified = file.lastModified();
    const auto description = written_tags.constFind(description_tag);
    // Without the tag the description stays unset, which is not the same as an empty one:
    // load_image then asks exiftool.
    if (description != written_tags.constEnd())
        expected.description = description.value();
    expected.ahead = std::move(ahead);
    expected_file = std::move(expected);
}

// Hands out the remembered file if path is that file, unchanged in size and time. The entry is
// used up by any call, so loading another file in between discards it.
std::optional<window_view::written_file> window_view::take_written_file(const QString& path)
{
    std::optional<written_file> expected = std::move(expected_file);
    // A moved-from optional still counts as holding a value, so it has to be reset explicitly.
    expected_file.reset();
    if (!expected)
        return std::nullopt;
    const QFileInfo file(path);
    // Another file, or the file changed since it was written: it is read as any other.
    if (file.absoluteFilePath() != expected->path || file.size() != expected->size
        || file.lastModified() != expected->modified)
        return std::nullopt;
    return expected;
}

void window_view::show_metadata_prompt(const vel::exif_tag_map& tags)
{
    metadata_prompt.clear();
    metadata_model.clear();
    if (!tags.isEmpty()) {
        // Only the first entry is read, so the map should hold nothing but the description;
        // load_image fills it that way. Without tags, prompt and model stay empty and the Back
        // button is inactive.
        const ai_result_files::description_fields fields = ai_result_files::read_description(tags.first());
        metadata_prompt = fields.prompt;
        metadata_model = fields.model;
    }
    if (win.header().prompt_box())
        win.header().prompt_box()->setActionButtonState(vel::PromptBox::ActionButton::Back,
                                         metadata_prompt.isEmpty() ? vel::PromptBox::ActionButtonState::Inactive
                                                                   : vel::PromptBox::ActionButtonState::Active);
}

void window_view::show_load_problem(const QString& path)
{
    const QString reason = vel::image_file_problem(path);
    qCWarning(main_window_log).noquote() << QStringLiteral("Cannot show \"%1\": %2").arg(path, reason);
    if (load_problem_notice)
        load_problem_notice->show_problem(path, reason);
}

// Queues the previous and the next file in name order, so that stepping to them can find the
// pixels in load_image's buffer. Where there is no neighbour, nothing is queued for that side.
void window_view::preload_neighbours(const QString& path)
{
    std::vector<QString> paths;
    for (int step : {-1, 1}) {
        const QFileInfo next = vel::next_prev_file_in_folder(path, step, with_raw_files, vel::file_sorting_name);
        if (next.isFile())
            paths.push_back(next.absoluteFilePath());
    }
    if (!paths.empty())
        image_loader->queue_images_load(paths, 0, 0);
}

// The counterpart of load_image for pixels already in memory; there is no file to read a time or a
// description from, so the current time is used and the prompt stays cleared. An empty image
// leaves the present view alone.
void window_view::show_cloud_image_in_view(vel::image_unified<vel::image_freeimage> image, const QString& asset_name)
{
    if (image.width() <= 0 || image.height() <= 0 || !image_area)
        return;
    relative_zoom_push();
    main_image = std::move(image);
    main_image_time = QDateTime::currentDateTime();
    prepare_main_image_for_view();
    setup_main_view(MainViewKind::cloud_asset, asset_name);
    // The view page first: a page that was never shown (the Quick Start page up) has no size to fit to.
    if (win.view_stack())
        win.view_stack()->setCurrentIndex(0);
    apply_zoom_on_load();
    update_icc_lut();
    update_image(QRect());
    // A multi-image edit waiting for this asset goes on with it.
    win.finish_cloud_view_wait(true);
}

// Records what the view shows and resets everything tied to the previous picture: faders,
// selection, label, strokes, prompt and reference. The text is a path for local_file and an asset
// name for cloud_asset, and is not used for the other kinds. Except for none, which drops the
// pixels, main_image must already hold the new picture, since the view's extent is set from it.
void window_view::setup_main_view(MainViewKind kind, const QString& text)
{
    if (win.main_view_clock())
        win.main_view_clock()->note_change();
    if (load_problem_notice)
        load_problem_notice->clear();
    main_view_kind = kind;
    // The view's file is what "settings_file_last_image" restores at the next start.
    if (image_area) {
        const QFileInfo shown(text);
        // Only a local file leaves a folder and name behind; the other kinds clear them, so they
        // cannot point to a file that is no longer shown.
        image_area->last_folder = kind == MainViewKind::local_file ? shown.absolutePath() : QString();
        image_area->last_file_name = kind == MainViewKind::local_file ? shown.fileName() : QString();
    }
    switch (kind) {
    case MainViewKind::none:
        main_view_file.clear();
        main_view_asset.clear();
        main_image = vel::image_unified<vel::image_freeimage>();
        if (image_area) {
            image_area->image = vel::image_unified<vel::image_freeimage>();
            image_area->unedited = {};
            image_area->modified = {};
            image_area->navigation_image = {};
        }
        break;
    case MainViewKind::local_file:
        main_view_file = QFileInfo(text).absoluteFilePath();
        main_view_asset.clear();
        break;
    case MainViewKind::cloud_asset:
        main_view_file.clear();
        main_view_asset = text;
        break;
    case MainViewKind::reference:
        main_view_file.clear();
        main_view_asset.clear();
        break;
    }
    for (vel::fader_long_round* fader : {contrast_fader, chroma_fader, luminance_fader})
        if (fader)
            fader->setValue_float(0, true);
    main_selection.relative = true;
    // The whole picture, as fractions: with relative set, (0, 0, 1, 1) fits any size.
    main_selection.rect = QRectF(0, 0, 1, 1);
    main_selection.last_valid = QRectF(0, 0, 1, 1);
    // A new picture starts without a label, chosen as the user would: "None" of the chooser.
    if (watermark_chooser && image_area) {
        const QList<QPushButton*> labels = watermark_chooser->get_buttons();
        if (!labels.isEmpty())
            labels.first()->click();
    }
    if (!drawing_layer.isNull())
        vel::image_thread_registry::release_meanwhile(std::move(drawing_layer));
    win.update_prompt_references();
    metadata_prompt.clear();
    metadata_model.clear();
    if (win.header().prompt_box())
        win.header().prompt_box()->setActionButtonState(vel::PromptBox::ActionButton::Back,
                                         vel::PromptBox::ActionButtonState::Inactive);
    if (image_area && close_ref_view_button)
        setup_reference_image_view(-1);
    win.update_local_breadcrumb();
    if (win.dam().file_bar())
        win.dam().file_bar()->set_main_view(kind == MainViewKind::cloud_asset);
    win.update_gen_edit_warning_icon();
    win.update_token_prices();
}

// Switches the view between the main picture (a negative index) and a reference. The index is
// stored first because get_input_image is called next to obtain the picture that belongs to it.
void window_view::setup_reference_image_view(int index)
{
    shown_reference_index = index;
    const vel::image_access_argb32 input = get_input_image();
    if (image_area) {
        // The scene's item gives Fit its extent: it takes the shown picture's size, a reference's too.
        const int w = qMax(input.width, 1), h = qMax(input.height, 1);
        if (image_area->canvas.width() != w || image_area->canvas.height() != h) {
            image_area->canvas = vel::image_unified<vel::image_crossbreed>::zeroed(w, h);
            image_area->view->set_image(&image_area->canvas, false);
            image_area->view->item->mark_blank();
        }
        // Uses the true size, so an empty picture gives an empty scene although its canvas is 1 by
        // 1. Each view on the scene gets the same rectangle, and one that already has it is left
        // alone.
        const QRectF rect(0, 0, input.width, input.height);
        for (QGraphicsView* view : image_area->view->scene->views())
            if (view->sceneRect() != rect)
                view->setSceneRect(rect);
    }
    if (close_ref_view_button)
        close_ref_view_button->setVisible(index >= 0);
    // A reference shown in the view has its picture; the file's problem comes back with the file.
    if (load_problem_notice)
        load_problem_notice->setVisible(index < 0 && !load_problem_notice->text().isEmpty());
}

// Moves one picture forward or back; only the sign of step counts, so 5 moves by one. With a cloud
// tile selected it walks the tiles of the file bar, otherwise the files of the shown picture's
// folder in the order chosen in the settings.
void window_view::step_loaded_image(int step)
{
    if (step == 0)
        return;
    const int direction = step > 0 ? 1 : -1;
    widget_thumbnail* selected = widget_thumbnail::widget_thumbnail_selected;
    if (selected && selected->kind == widget_thumbnail::cloud && win.dam().file_bar()) {
        const QList<widget_thumbnail*> row = win.dam().file_bar()->thumbnails();
        const qsizetype at = row.indexOf(selected);
        // The row does not wrap: in a row of three, going forward from index 2 gives 3 and nothing
        // opens. An unlisted tile has index -1 and is turned away too. The return below keeps a
        // cloud selection from ever stepping through local files.
        if (at >= 0 && at + direction >= 0 && at + direction < row.size())
            win.open_cloud_asset_in_view(row[at + direction], false);
        return;
    }
    if (!QFileInfo(main_view_file).isFile())
        return;
    const std::string sorting =
        win.settings().value(dam_settings::thumbnail_sorting, dam_settings::thumbnail_sorting_default)
            .toString()
            .toStdString();
    const QFileInfo next = vel::next_prev_file_in_folder(main_view_file, direction, with_raw_files, sorting);
    if (next.isFile())
        do_load_image(next.absoluteFilePath(), false);
}

// Stores the centre of the view as fractions of the picture, with the zoom and the longer side, so
// that relative_zoom_pop can apply them to a picture of another size.
void window_view::relative_zoom_push()
{
    if (!image_area)
        return;
    QGraphicsView* view = image_area->view->view;
    const int w = main_image.width();
    const int h = main_image.height();
    // Written before the size check on purpose of the pair: an empty picture leaves 0 here, which
    // makes relative_zoom_pop do nothing instead of using older values.
    zoom_long_side = std::max(w, h);
    if (w <= 0 || h <= 0)
        return;
    const QPoint centre((view->viewport()->width() - view->verticalScrollBar()->width() - 1) / 2,
                        (view->viewport()->height() - view->horizontalScrollBar()->height() - 1) / 2);
    const QPointF scene = view->viewportTransform().inverted().map(QPointF(centre));
    zoom_centre_x = float(scene.x() / w);
    zoom_centre_y = float(scene.y() / h);
    zoom_scale = view->transform().m11();
}

// Shows the new picture at the same relative place and with the same length on screen. A 4000
// pixel side at 0.5 covers 2000 pixels, so a new picture with a longer side of 2000 gets a zoom of
// 1; a stored centre of 0.25 lands at a quarter of its width.
void window_view::relative_zoom_pop()
{
    const int longer = std::max(main_image.width(), main_image.height());
    // An image without pixels (undecodable) has no side to scale against.
    if (zoom_long_side < 1 || !(zoom_scale > 0) || longer < 1 || !image_area)
        return;
    image_area->view->view->centerOn(zoom_centre_x * main_image.width(), zoom_centre_y * main_image.height());
    image_area->view->set_zoom_level(float(zoom_long_side * zoom_scale / longer));
}

// Only the last suffix is removed, so "a.b.png" gives "a.b". The result is empty for a reference
// or an empty view, and callers have to allow for that.
QString window_view::source_image_basename() const
{
    if (main_view_kind == MainViewKind::local_file)
        return QFileInfo(main_view_file).completeBaseName();
    if (main_view_kind == MainViewKind::cloud_asset)
        return QFileInfo(main_view_asset).completeBaseName();
    return {};
}

// Shows a picture that has no file. It is recorded as a reference, so no path or asset name is
// kept, and clearing image_loaded removes the former file from the settings. Unlike the other ways
// in, it neither saves nor applies a zoom.
void window_view::show_unsaved_image(const vel::image_unified<vel::image_freeimage>& image)
{
    if (image.width() <= 0 || image.height() <= 0 || !image_area)
        return;
    main_image = image;
    main_image_time = QDateTime::currentDateTime();
    prepare_main_image_for_view();
    setup_main_view(MainViewKind::reference, QString());
    win.settings().setValue(app_settings::image_loaded, QString());
    if (win.view_stack())
        win.view_stack()->setCurrentIndex(0);
    // Set because the new picture may have the size and transform of the old one, in which case
    // neither on_view_change nor view_pre_paint would see a difference.
    view_redraw_forced = true;
    update_image(QRect());
}

// Returns true if the view shows the renamed file. The paths are compared as plain text and
// main_view_file is absolute, so both arguments must be absolute paths too.
bool window_view::follow_renamed_file(const QString& old_path, const QString& new_path)
{
    if (main_view_kind != MainViewKind::local_file || main_view_file != old_path)
        return false;
    // The view keeps the picture with all that was done to it; only its name changes.
    main_view_file = new_path;
    if (image_area)
        image_area->last_file_name = QFileInfo(new_path).fileName();
    return true;
}
