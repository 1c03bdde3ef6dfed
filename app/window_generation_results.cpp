/*
 * Carries an AI job from its finished request to a file in the project folder, or to a rescue
 * offer when no file could be written. finish_ai_job prepares the answer, hands it to the job and
 * retires the job; save_ai_result builds the name and tags and picks a route. The answer's own
 * bytes are written when the picture needs no pixel work; otherwise, or when that fails, the
 * decoded image is composed and saved under a jpg name. Both routes report through
 * take_written_result, and an unsaved_ai_result carries what is known from one to the other.
 * save_raw_image_bytes_to_workspace is a separate entry for bytes that come without a job.
 */
#include "window_generation.h"

#include "main_window.h"

#include "ai_result_files.h"
#include "ai_result_rescue.h"
#include "app_settings.h"
#include "image_replace_area_blend.h"
#include "main_window_log.h"
#include "picture_operations.h"
#include "prompts/GeneratedImageNames.h"
#include "unsaved_ai_result.h"

#include "vel/core/write_failure.h"
#include "vel/image/image_decode_ahead.h"
#include "vel/image/metadata_bridge.h"
#include "vel/image/save_libraries.h"
#include "vel/ui/message_box.h"
#include "vel/ui/navigator_zoom_widget_2.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

#include <algorithm>

namespace {

const QString description_tag = QStringLiteral("XMP-dc:Description");

// Trimming makes a setting of nothing but blanks count as no folder, which the callers test with
// isEmpty().
QString folder_of(const QString& project_folder)
{
    return project_folder.trimmed();
}

} // namespace

// running_ai_jobs owns the job and the erase below destroys it, so job must not be used after that
// line. If the handle is already gone, completed() is skipped, but the job is still removed and
// the lock can still be released.
void window_generation::finish_ai_job(job_ai_processing* job, const QPointer<vel::api_proxy::handle>& handle,
                               const ai_request_data& request, bool edit)
{
    // For a replace edit of a 1000x800 input, a 1024x816 answer is scaled back to 1000x800 here,
    // before completed() gets to read it.
    if (handle) {
        // Replace blends the answer at the input's size as it was before fitting.
        if (edit && request.replace && handle->result_image && request.input_size.isValid()
            && QSize(handle->result_image->width(), handle->result_image->height()) != request.input_size)
            handle->result_image = handle->result_image->scaled_bilinear(request.input_size.width(),
                                                                         request.input_size.height());
        job->completed(*this, handle.data(), request);
    }
    // The job leaves the list before the check below, so the decision to unlock is made on the
    // jobs that remain.
    std::erase_if(running_ai_jobs, [job](const std::unique_ptr<job_ai_processing>& j) { return j.get() == job; });
    if (!has_live_ai_job())
        set_ai_processing_locked(false);
    // The client keeps a handle while its finished signal has a receiver.
    if (handle)
        handle->deleteLater();
}

// The byte route is tried first and the image route is the fallback. A job found cancelled just
// before either write ends silently, with neither a file nor a message.
void window_generation::save_ai_result(job_ai_processing& job, vel::api_proxy::handle& handle,
                                const ai_request_data& request)
{
    qCDebug(main_window_log, "Request finished. ok=%d, error=%d, error_text=\"%s\"", int(handle.success),
            int(handle.error), qUtf8Printable(handle.error_text));
    // Either sign is enough: a handle that reports success but carries an error code is still
    // treated as failed.
    if (!handle.success || handle.error != vel::api_proxy::no_error) {
        show_ai_processing_error(handle.error_text.isEmpty()
                                     ? tr("An unknown error occurred during AI processing.")
                                     : tr("The server returned an error:\n\n%1").arg(handle.error_text));
        return;
    }

    // The folder is scanned once the result is saved (or could not be), not between its steps.
    const bool detecting = w.folder().newcomer_detection_enabled();
    w.folder().set_newcomer_detection_enabled(false);
    // Runs on every return from here on, also after the image route and its rescue offer, since
    // they are called inside this scope. The earlier state is restored rather than switched on: if
    // detection was off, it stays off and no scan starts.
    const auto resume_detection = qScopeGuard([this, detecting] {
        w.folder().set_newcomer_detection_enabled(detecting);
        if (detecting)
            w.newcomer_detector(false);
    });

    const QString base_name =
        ai_result_files::result_base_name(request.generate, request.prompt, vel::generatedImageTimestampSuffix(),
                                          request.label, request.index, request.variant_count,
                                          request.source_name, w.source_image_basename());
    const auto model = ai_models_available.constFind(request.model_id);
    // The two settings say whether the prompt and the model name may be stored. A model id that is
    // not in ai_models_available is passed as nullopt instead of an empty name.
    const QJsonObject description = ai_result_files::description(
        w.settings().value(app_settings::metadata_save_prompt, app_settings::metadata_save_prompt_default)
            .toBool(),
        w.settings().value(app_settings::metadata_save_ai_model, app_settings::metadata_save_ai_model_default)
            .toBool(),
        request.prompt,
        model != ai_models_available.constEnd() ? std::optional<QString>(model->display_name) : std::nullopt);
    vel::exif_tag_map tags;
    if (!description.isEmpty())
        tags.insert(description_tag, ai_result_files::description_text(description));

    // True when the answer already is the final picture. A replace still has to be blended and a
    // true-size edit still has to be converted, so their raw bytes would be the wrong file.
    // Generate outranks both flags: with generate and true_size set, the bytes are kept.
    const bool keep_bytes = request.generate || (!request.replace && !request.true_size);
    unsaved_ai_result kept;
    kept.base_name = base_name;
    kept.tags = tags;
    // Bytes of an unrecognised format leave kept.bytes empty, which skips the byte route below and
    // goes straight to the decoded image.
    if (keep_bytes && handle.result_image_data && !handle.result_image_data->isEmpty()) {
        if (ai_result_files::image_bytes_format(*handle.result_image_data, &kept.format))
            kept.bytes = *handle.result_image_data;
        else
            qCWarning(main_window_log, "Gen AI: model bytes are not a decodable image");
    }
    // Without a project folder the bytes are not written but stay in kept, so the rescue offer
    // still has them.
    if (!kept.bytes.isEmpty() && !folder_of(w.folder().project_folder()).isEmpty()) {
        if (job.cancelled.load())
            return;
        // A failure here is not final: the error number goes into kept for the later message, and
        // the decoded image gets its turn.
        if (save_ai_result_bytes(kept.bytes, base_name, tags, &kept.error_number))
            return;
    }
    save_ai_result_image(job, handle, request, kept);
}

// The format is read from the bytes themselves and goes into the file path. Each failure is only
// logged and returned as false, because the caller still has another way to save and the user need
// not be told yet.
bool window_generation::save_ai_result_bytes(const QByteArray& bytes, const QString& base_name,
                                      const vel::exif_tag_map& tags, int* error_number)
{
    QString format;
    if (!ai_result_files::image_bytes_format(bytes, &format)) {
        qCWarning(main_window_log, "Gen AI: model bytes are not a decodable image");
        return false;
    }
    const QString folder = folder_of(w.folder().project_folder());
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        qCWarning(main_window_log, "Gen AI: could not create the project folder for the raw-bytes save");
        return false;
    }
    const QString path = ai_result_files::result_file_path(folder, base_name, format);
    // The view shows the file once it is written; its pixels are decoded meanwhile.
    auto ahead = std::make_unique<vel::image_decode_ahead>(bytes, path);
    QString failed_path;
    // The decoder is handed to the view only after the write succeeded. On failure it is destroyed
    // on return, and the view does not wait for a file that never came.
    if (!ai_result_files::write_tagged_bytes(path, bytes, tags, &failed_path, error_number)) {
        qCWarning(main_window_log, "Gen AI: raw-bytes write failed (%s)",
                  qUtf8Printable(failed_path.isEmpty() ? path : failed_path));
        return false;
    }
    qCDebug(main_window_log, "Saved AI result bytes to %s", qUtf8Printable(path));
    // The view gets the decoder before the folder hears of the file, so it is already in place if
    // that news makes the file appear.
    w.image_view().expect_written_file(std::move(ahead), tags);
    take_written_result(path);
    return true;
}

// kept arrives with the name, the tags and perhaps the bytes. The composed picture is moved into
// it only when saving fails.
void window_generation::save_ai_result_image(job_ai_processing& job, vel::api_proxy::handle& handle,
                                      const ai_request_data& request, unsaved_ai_result& kept)
{
    qCDebug(main_window_log, "Fallback to decoded image path");
    if (!handle.result_image) {
        qCDebug(main_window_log, "No result image.");
        show_ai_processing_error(tr("No image was returned from the server."));
        return;
    }
    vel::image_unified<vel::image_freeimage> result;
    // Three cases: a replace edit is blended into its target, a generated picture or plain edit is
    // taken as it is, and what remains is the true-size edit. A generate request with replace set
    // lands in the second case, in line with keep_bytes in save_ai_result.
    if (request.replace && !request.generate) {
        // Into a copy of the image the request was made from: neither an image loaded since nor another
        // variant's result may reach this file.
        result = request.replace_target ? *request.replace_target : w.image_view().image();
        // Position and selection are rounded to whole pixels: an area starting at (10.6, 20.2)
        // puts the answer at (11, 20).
        image_replace_area_blend(result, *handle.result_image, request.area.topLeft().toPoint(),
                                 request.selection.toRect());
    } else if (request.generate || !request.true_size) {
        result = *handle.result_image;
    } else {
        handle.result_image = picture_operations::true_size_result(*handle.result_image, request.selection);
        result = *handle.result_image;
    }
    // This replaces the whole tag map, so it is done only when there are tags to write; otherwise
    // the picture keeps the ones it came with.
    if (!kept.tags.isEmpty())
        result.exif_tags = kept.tags;
    // Catches a cancel that arrived while the picture was being blended or scaled.
    if (job.cancelled.load())
        return;

    const QString folder = folder_of(w.folder().project_folder());
    // An empty path stands for a missing project folder. It is tested again below, first to skip
    // the save and then to choose the reason shown.
    const QString path =
        folder.isEmpty() ? QString() : ai_result_files::result_file_path(folder, kept.base_name, QStringLiteral("jpg"));
    qCDebug(main_window_log, "Result image is %dx%d. Saving to %s", result.width(), result.height(),
            qUtf8Printable(path));
    // Without a project folder there is nowhere to save; never the working directory.
    if (!path.isEmpty() && result.save(path, 85, vel::save_libraries::freeimage, true, false, false)) {
        qCDebug(main_window_log, "Save ok");
        take_written_result(path);
        return;
    }
    qCDebug(main_window_log, "Save failed");
    kept.image = std::move(result);
    const QString reason = path.isEmpty() ? tr("No project folder is set.")
                                          : vel::write_failure_reason(folder, kept.error_number, kept.size_on_disk());
    // The picture is paid for: it stays in the view while the user decides where it goes.
    w.show_unsaved_image(kept.image);
    if (w.image_view().zoom_navigator())
        w.image_view().zoom_navigator()->zoom_to_fit();
    ai_result_rescue(&w, window_view::image_output_filters(true)).offer(kept, path, reason);
}

void window_generation::take_written_result(const QString& path)
{
    if (w.folder().note_written_file(path))
        return;
    // Nothing brings the file into the bar by itself: the user learns where it is.
    vel::message_box::information(
        &w, tr("AI Result Saved"),
        tr("The result was saved to:\n\n%1\n\nThe project folder cannot be watched, so new files in it may not "
           "show in the bar until the folder is opened again.")
            .arg(path));
}

void window_generation::show_ai_processing_error(const QString& text)
{
    // The relay's text is shown as it is, never as markup.
    vel::message_box box(QMessageBox::Critical, tr("AI Processing Error"), text, QMessageBox::NoButton, &w);
    // By default a message box guesses the format and would render text that looks like HTML.
    box.setTextFormat(Qt::PlainText);
    vel::message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::NoButton);
    vel::message_box::runMessageBox(&box);
}

// Both output strings are optional and are cleared first, so a success leaves error_text empty and
// a failure leaves saved_path empty.
bool window_generation::save_raw_image_bytes_to_workspace(const QByteArray& bytes, const QString& name_text,
                                                   QString* saved_path, QString* error_text)
{
    if (saved_path)
        saved_path->clear();
    if (error_text)
        error_text->clear();
    const auto fail = [error_text](const QString& text) {
        if (error_text)
            *error_text = text;
        return false;
    };
    const QString folder = folder_of(w.folder().project_folder());
    const QString folder_error = tr("The project folder does not exist and could not be created:\n\n%1").arg(w.folder().project_folder());
    if (folder.isEmpty())
        return fail(folder_error);
    QString format;
    // The payload is checked before the folder is created, so undecodable bytes do not leave a new
    // empty folder behind.
    if (!ai_result_files::image_bytes_format(bytes, &format))
        return fail(QCoreApplication::translate("VisualizerWidget", "The full-size image payload could not be decoded."));
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return fail(folder_error);
    const QString base = vel::buildGeneratedImageBasename(name_text.trimmed(), vel::generatedImageTimestampSuffix(),
                                                          QString(), 0, 1);
    const QString path = ai_result_files::result_file_path(folder, base, format);
    QString failed_path;
    if (!w.write_bytes_replacing_file(path, bytes, &failed_path))
        return fail(tr("The image from the visual inspiration tool could not be saved to:\n\n%1")
                        .arg(failed_path.isEmpty() ? path : failed_path));
    if (saved_path)
        *saved_path = path;
    take_written_result(path);
    return true;
}
