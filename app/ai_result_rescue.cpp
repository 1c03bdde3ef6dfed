/*
 * Asks the user for another place for an AI result that could not be written. offer loops through
 * the question, the file dialog of ask_target and save, until a save succeeds or the question gets
 * an answer other than Yes. A failed save puts its path and reason into the next question. The
 * result itself is only read, so it can be tried again any number of times.
 */
#include "ai_result_rescue.h"

#include "ai_result_files.h"
#include "unsaved_ai_result.h"

#include "vel/core/write_failure.h"
#include "vel/image/save_libraries.h"
#include "vel/ui/file_dialog.h"
#include "vel/ui/message_box.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace {

// The class is no QObject and has no tr() of its own. The strings are looked up in the
// "MainWindow" context, and their translations must be filed there.
QString text(const char* source)
{
    return QCoreApplication::translate("MainWindow", source);
}

} // namespace

ai_result_rescue::ai_result_rescue(QWidget* parent, QString filters) : parent(parent), filters(std::move(filters)) {}

void ai_result_rescue::offer(const unsaved_ai_result& result, QString failed_path, QString reason)
{
    for (;;) {
        const QString where = failed_path.isEmpty()
                                  ? text("One of the AI result images could not be saved.")
                                  : text("One of the AI result images could not be saved to:\n\n%1").arg(failed_path);
        const QString message = where + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n")
                                + text("The image is shown in the view. Save it somewhere else?");
        vel::message_box box(QMessageBox::Critical, text("Save AI Result Failed"), message, QMessageBox::NoButton,
                             parent);
        // The message contains a path, and a path with markup characters could otherwise be
        // rendered as rich text.
        box.setTextFormat(Qt::PlainText);
        vel::message_box::initMessageBox(&box, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(text("Save Elsewhere…"));
        box.button(QMessageBox::No)->setText(text("Don't Save"));
        if (vel::message_box::runMessageBox(&box) != QMessageBox::Yes)
            return;
        const QString target = ask_target(result);
        if (target.isEmpty())
            continue; // back to the question: a closed dialog is no decision
        // Stays 0, an unknown cause, when save goes through the picture instead of the bytes: that
        // branch does not set it.
        int error = 0;
        if (save(result, target, &error))
            return;
        failed_path = target;
        reason = vel::write_failure_reason(QFileInfo(target).absolutePath(), error, result.size_on_disk());
    }
}

QString ai_result_rescue::ask_target(const unsaved_ai_result& result)
{
    // Without kept bytes the picture has to be encoded anyway, and JPEG is proposed; otherwise the
    // format the bytes already have.
    const QString suffix = result.bytes.isEmpty() ? QStringLiteral("jpg") : result.format;
    vel::file_dialog dialog(parent, text("Save AI Result"),
                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // For "png" a filter matches when it contains "*.png". If several match, the last one wins; if
    // none does, the dialog's own selection stays.
    for (const QString& filter : dialog.nameFilters())
        if (filter.contains(QStringLiteral("*.") + suffix))
            dialog.selectNameFilter(filter);
    dialog.selectFile(result.base_name + QLatin1Char('.') + suffix);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool ai_result_rescue::save(const unsaved_ai_result& result, const QString& target, int* error_number)
{
    // This branch writes the received bytes without encoding them again. The failed path is not
    // requested because offer already knows the target.
    if (result.keeps_bytes_for(target))
        return ai_result_files::write_tagged_bytes(target, result.bytes, result.tags, nullptr, error_number);
    // The tags are set on a copy, so the result stays unchanged for another attempt.
    vel::image_unified<vel::image_freeimage> image = result.image;
    if (!result.tags.isEmpty())
        image.exif_tags = result.tags;
    return image.save(target, 85, vel::save_libraries::freeimage, true, false, false);
}
