/*
 * Turns prompt variants into requests to the AI relay and tracks each accepted one as a running
 * job. The entry method wraps the run, catching exceptions and releasing the lock when no result
 * can do so. Inside, one request record is refilled per variant and passed to the generate or edit
 * path, which collects references, rewrites the prompt, scales pictures and calls api_service. A
 * false result ends the run for the remaining variants, while jobs already registered carry on and
 * end in finish_ai_job().
 */
#include "window_generation.h"

#include "main_window.h"

#include "assistant/SystemPromptManager.h"
#include "image_replace_area_blend.h"
#include "main_window_log.h"
#include "picture_operations.h"
#include "reference_image_checks.h"
#include "request_prompt.h"

#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/message_box.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

using relay_image = vel::api_proxy::relay_image;
using vel::api_proxy::ai_model_info;

// Handed over as the main image size when a request has no main image.
constexpr std::pair<int, int> no_main_image{-1, -1};

// The tags that make the pictures carry "Image N" labels and the prompt name them.
bool wants_labels(const QString& prompt, bool has_visible_references)
{
    // These two tags count only when a reference is visible. Otherwise the prompt can still
    // qualify through the reference tag test below.
    if (prompt.contains(QLatin1String("@main")) || prompt.contains(QLatin1String("@annotations")))
        if (has_visible_references)
            return true;
    return request_prompt::mentions_reference_tag(prompt);
}

QSize fitted_to_model(const ai_model_info& model, QSize size)
{
    // Applied from the inside out: edge length, then pixel count, then upscaling, each working on
    // the size the previous one returned.
    const QSize fitted =
        model.upscale_to_model(model.constrain_to_pixel_count(model.constrain_to_edge_length(size)));
    // A model entry without limits gives no size at all; the client's own check then answers.
    return fitted.width() >= 1 && fitted.height() >= 1 ? fitted : size;
}

QSize size_of(const relay_image& image)
{
    return QSize(image.width(), image.height());
}

QList<relay_image> images_of(const vel::reference_images_result& references)
{
    QList<relay_image> images;
    for (const vel::reference_image_entry& entry : references.entries)
        images.append(entry.image);
    return images;
}

// Walks the entries in the same order as images_of(), so the number at a position belongs to the
// image at that position.
QList<int> slots_of(const vel::reference_images_result& references)
{
    QList<int> numbers;
    for (const vel::reference_image_entry& entry : references.entries)
        numbers.append(entry.slot);
    return numbers;
}

} // namespace

// Returns false when the run was stopped by a failed check or an exception. True does not promise
// a request: it is also returned when every variant was skipped. In multi mode a run without live
// jobs leaves the lock as it is.
bool window_generation::ai_generate_or_edit_image_inner(bool generate, const QList<vel::PromptVariant>& variants,
                                                 bool replace, bool true_size, bool multi_mode)
{
    try {
        if (!send_ai_requests(generate, variants, replace, true_size, multi_mode))
            return false;
    } catch (const std::exception& e) {
        // Variants sent before the exception keep their jobs; only the lock is released here.
        qCWarning(main_window_log, "Preparing an AI request failed: %s", e.what());
        set_ai_processing_locked(false);
        return false;
    }
    // Nothing went out (every variant skipped or refused by the client): no result will unlock.
    if (!multi_mode && !has_live_ai_job())
        set_ai_processing_locked(false);
    return true;
}

bool window_generation::send_ai_requests(bool generate, const QList<vel::PromptVariant>& variants, bool replace,
                                  bool true_size, bool multi_mode)
{
    // Used only for its dimensions, to turn the fractional crop into pixels.
    const vel::image_access_argb32 input = w.get_input_image();
    const double width = input.width;
    const double height = input.height;
    const QRectF crop = w.rect_crop().rect;

    ai_request_data request;
    request.generate = generate;
    request.replace = replace;
    request.true_size = true_size;
    request.variant_count = int(variants.size());
    // On a 1000 by 800 image, a crop at 0.25, 0.5 with size 0.5 by 0.25 becomes x 250, y 400,
    // width 500, height 200.
    request.selection = QRectF(crop.x() * width, crop.y() * height, crop.width() * width, crop.height() * height);
    if (!generate)
        request.source_name = w.source_image_basename();
    // Taken once at the start and shared by the request copies of all variants, so each result has
    // the image of this moment as its target even if the view shows another one by then.
    if (replace && !generate && !variants.isEmpty())
        request.replace_target = std::make_shared<const vel::image_unified<vel::image_freeimage>>(w.image_view().image());

    // Kept in a local for the whole loop because the model reference taken below points into it.
    const vel::api_proxy::model_catalogue models = api_service.get_available_models();
    for (int i = 0; i < variants.size(); ++i) {
        const vel::PromptVariant& variant = variants[i];
        // The same record is reused, so every field that differs per variant has to be set again
        // here before sending.
        request.index = i;
        request.label = variant.label;
        request.prompt = variant.text.trimmed();
        // A variant without a model of its own uses the one currently selected.
        request.model_id = variant.aiModelId.isEmpty() ? current_ai_model_id : variant.aiModelId;
        // The client takes no request for a model it does not know; its size rules are unknown too.
        if (!models.contains(request.model_id)) {
            qCWarning(main_window_log, "No AI request for the unknown model \"%s\".",
                      qUtf8Printable(request.model_id));
            continue;
        }
        const bool labels =
            wants_labels(request.prompt, hasSidebarReferenceImagesForVisibilityMap(variant.pictureVariants));
        const ai_model_info& model = *models.constFind(request.model_id);
        const bool sent = generate ? send_ai_generate_request(variant, request, model, labels, multi_mode)
                                   : send_ai_edit_request(variant, request, model, labels);
        // Stops before the remaining variants, so one failed check does not bring up a dialog for
        // each of them.
        if (!sent)
            return false;
    }
    return true;
}

// Both sides must be at least 1 for the variant's own ratio to count; 16 by 0 falls back to the
// general setting as a whole, not side by side.
std::pair<int, int> window_generation::variant_aspect_ratio(const vel::PromptVariant& variant) const
{
    if (variant.aspectRatioW >= 1 && variant.aspectRatioH >= 1)
        return {variant.aspectRatioW, variant.aspectRatioH};
    return {gen_aspect_ratio.x(), gen_aspect_ratio.y()};
}

bool window_generation::send_ai_generate_request(const vel::PromptVariant& variant, const ai_request_data& request,
                                          const ai_model_info& model, bool labels, bool multi_mode)
{
    const std::pair<int, int> aspect = variant_aspect_ratio(variant);
    const QSize none(no_main_image.first, no_main_image.second);
    const vel::reference_images_result references =
        getReferenceImagesFromSidebar(model, labels, none, &variant.pictureVariants, aspect);
    // Checked before anything is sent, so a failed preparation creates no job for this variant.
    if (!references.ok)
        return stop_ai_run(references.errorTitle, references.errorText);

    QString prompt = request.prompt;
    // Done before any sentence is appended, so that only the user's own text is searched for tags.
    request_prompt::replace_refs_with_names_in_prompt(prompt, int(references.entries.size()), labels, slots_of(references));
    if (references.expanded)
        request_prompt::append_padding_sentence(prompt);

    QList<relay_image> images = images_of(references);
    if (multi_mode) {
        // Edit to Ratio: the whole main image goes last, fitted to the model.
        const relay_image whole(w.generate_full_image(false, QRect(), false));
        // Appending it keeps the references at the front, in the order that the slot numbers
        // passed above refer to.
        images.append(picture_operations::resized_to(whole, fitted_to_model(model, size_of(whole))));
    }
    request_prompt::append_system_prompt(prompt, w.library().image_system_prompt());
    register_ai_job(api_service.generate_image(request.model_id, prompt, {aspect.first, aspect.second}, images),
                    request, false);
    return true;
}

// Takes the request by value because area and input size are written below; the caller reuses its
// record for the next variant, which must not inherit them.
bool window_generation::send_ai_edit_request(const vel::PromptVariant& variant, ai_request_data request,
                                      const ai_model_info& model, bool labels)
{
    if (request.replace) {
        const auto known = ai_models_available.constFind(request.model_id);
        // The area can't be computed without the model entry. Returning true skips just this
        // variant and lets the others go on.
        if (known == ai_models_available.constEnd())
            return true;
        request.area = replace_request_area(request.selection, *known);
    }

    // With replace only the computed area is rendered; otherwise the area is still at its default.
    relay_image input(w.generate_full_image(false, request.area.toRect(), false));
    const QSize size = size_of(input);
    const QString main_name = tr("Main image");
    // Both limits are tested on the size before fitting, so scaling up does not hide an input that
    // is too small.
    QString failure = reference_image_checks::check_minimum_size(model, size.width(), size.height(), main_name);
    if (!failure.isEmpty())
        return stop_ai_run(tr("Image Size Error"), failure);
    failure = reference_image_checks::check_aspect_ratio_limits(model, size.width(), size.height(), main_name);
    if (!failure.isEmpty())
        return stop_ai_run(tr("Aspect Ratio Error"), failure);
    // Records the size before scaling, which can differ from what is sent.
    request.input_size = size;
    // The main image, the reference preparation and the annotated picture all use this one size.
    const QSize fitted = fitted_to_model(model, size);
    input = picture_operations::resized_to(input, fitted);

    const vel::reference_images_result references =
        getReferenceImagesFromSidebar(model, labels, fitted, &variant.pictureVariants, variant_aspect_ratio(variant));
    if (!references.ok)
        return stop_ai_run(references.errorTitle, references.errorText);

    const bool annotated = w.annotation_layer_marked();
    QString prompt = request.prompt;
    request_prompt::replace_refs_with_names_in_prompt(prompt, int(references.entries.size()), labels, slots_of(references));
    QList<relay_image> images = images_of(references);
    // The annotated picture goes in front of the references, and its sentence is added in the same
    // branch, so the prompt speaks of annotations only when that picture is included.
    if (annotated) {
        const relay_image marked(w.generate_full_image(true, QRect(), false));
        images.prepend(picture_operations::resized_to(marked, fitted));
        request_prompt::append_annotation_sentence(prompt);
    }
    if (references.expanded)
        request_prompt::append_padding_sentence(prompt);
    request_prompt::append_system_prompt(prompt, w.library().image_system_prompt());

    // The original file can stand in for the rendered image only if nothing about it would differ:
    // no replace area, no annotations and no scaling. An input of 1024 by 768 that fits unchanged
    // qualifies; one that is resized does not. An empty path selects the rendered input.
    const QString file = !request.replace && !annotated && fitted == size ? unchanged_source_file() : QString();
    QPointer<vel::api_proxy::handle> handle;
    if (!file.isEmpty()) {
        // The file changed on disk since it was loaded: the request takes its new bytes, the view follows.
        if (QFileInfo(file).lastModified() != w.image_view().image_time())
            QTimer::singleShot(0, &w, [this, file] { w.load_image(file); });
        handle = api_service.edit_image(request.model_id, prompt, file, images);
    } else {
        handle = api_service.edit_image(request.model_id, prompt, input, images);
    }
    register_ai_job(handle, request, true);
    return true;
}

// The switch alone is not enough: with all three values at zero the picture looks the same and
// counts as unadjusted.
bool window_generation::colour_adjustments_active() const
{
    const display_kernel_input in = w.image_view().kernel_input();
    return in.adjustments_on && (in.chroma != 0 || in.contrast != 0 || in.luminance != 0);
}

// Returns the path of the shown file if it can be sent as it is, otherwise an empty string. A
// selection or a colour adjustment rules it out because the file holds neither.
QString window_generation::unchanged_source_file() const
{
    if (w.image_view().kind() != MainViewKind::local_file || (w.header().selection_checkbox() && w.header().selection_checkbox()->isChecked())
        || colour_adjustments_active())
        return {};
    const QFileInfo info(w.image_view().shown_file());
    // Lower case makes names ending in JPG or Jpeg pass as well. Other formats, empty files and
    // paths that are not regular files give an empty result.
    const QString suffix = info.suffix().toLower();
    if (!info.isFile() || info.size() < 1 || (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg")))
        return {};
    return info.absoluteFilePath();
}

// Returns false in every case, so callers can report and leave in one statement. The lock is
// released before the dialog opens.
bool window_generation::stop_ai_run(const QString& title, const QString& text)
{
    set_ai_processing_locked(false);
    vel::message_box::critical(&w, title, text);
    return false;
}

void window_generation::register_ai_job(const QPointer<vel::api_proxy::handle>& handle, const ai_request_data& request,
                                 bool edit)
{
    // The client gives no handle only for a model it does not know; no result will come for it.
    if (!handle) {
        // No job is added in this case, so the variant does not count as live and can't keep the
        // lock held.
        qCWarning(main_window_log, "The AI relay client took no request for model \"%s\".",
                  qUtf8Printable(request.model_id));
        return;
    }
    // Held by unique_ptr so the job's address stays the same when the list grows; the callbacks
    // below keep the raw pointer, which is good only while the entry is in the list.
    running_ai_jobs.push_back(std::make_unique<job_ai_processing>());
    job_ai_processing* job = running_ai_jobs.back().get();
    // The request is captured by value because the caller's record changes or ends before the
    // result arrives. With the window as context, the connection ends when the window is
    // destroyed.
    QObject::connect(handle.data(), &vel::api_proxy::handle::finished, &w,
            [this, job, request, edit](vel::api_proxy::handle* done) {
                // No dialog or file work inside the client's signal.
                const QPointer<vel::api_proxy::handle> guarded(done);
                // The handle may be deleted before the deferred call runs; the QPointer is then
                // null, so finish_ai_job() has to expect that.
                QTimer::singleShot(0, &w,
                                   [this, job, request, edit, guarded] { finish_ai_job(job, guarded, request, edit); });
            });
}

// Looks at the whole list, including jobs of earlier runs. An entry counts until it is flagged as
// cancelled or removed.
bool window_generation::has_live_ai_job() const
{
    for (const auto& job : running_ai_jobs)
        if (!job->cancelled.load())
            return true;
    return false;
}

// Uses the same test as has_live_ai_job(): three entries with one cancelled give 2.
std::size_t window_generation::live_jobs() const
{
    return std::size_t(std::count_if(running_ai_jobs.cbegin(), running_ai_jobs.cend(),
                                     [](const auto& job) { return !job->cancelled.load(); }));
}
