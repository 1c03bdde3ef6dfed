/*
 * Brings pictures from drops and pasted data into the project folder and the main view. drop()
 * checks what is dragged and where it landed: reference slots and cloud tiles are handled on their
 * own, and the rest goes to load_mime(), which tries a local file, then encoded image bytes, then
 * a ready image. While a drag hovers, a timer polls the modifier keys and switches the copy
 * cursor. Dragged widgets are found through static pointers on their classes, not in the mime
 * data, so they are tested before load_mime() runs.
 */
#include "window_project_folder.h"

#include "main_window.h"

#include "prompts/GeneratedImageNames.h"
#include "prompts/TempImageFiles.h"
#include "app_settings.h"
#include "outside_image_intake.h"
#include "prompt_ui/widget_reference.h"
#include "dam/widget_thumbnail.h"

#include "dam/nexo_file_bar.h"
#include "vel/image/outside_image_decode.h"
#include "vel/ui/message_box.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStackedWidget>
#include <QTimer>

namespace {

// A drag of a local tile of the thumbnail bar.
const QString local_asset_mime = QStringLiteral("application/x-quillon-local-asset");

// Null when no tile is being dragged, and also when the dragged tile is a local one.
widget_thumbnail* dragged_cloud_tile()
{
    widget_thumbnail* tile = widget_thumbnail::widget_being_dragged.data();
    return tile && tile->kind == widget_thumbnail::cloud ? tile : nullptr;
}

vel::image_unified<vel::image_freeimage> unified_of(const QImage& picture)
{
    // A null picture gives an empty image, so the conversion below only sees real pixels.
    if (picture.isNull())
        return {};
    return vel::image_unified<vel::image_freeimage>(
        vel::image_unified<vel::image_crossbreed>(picture.convertToFormat(QImage::Format_ARGB32)));
}

// The widget must be a descendant of the window, as mapTo() requires. A null or hidden widget
// contains no point.
bool point_in_widget_of(const QWidget* window, const QWidget* widget, QPoint window_point)
{
    if (!widget || !widget->isVisible())
        return false;
    const QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return rect.contains(window_point);
}

} // namespace

// Merges the event's modifiers with the keys down right now, because an event can carry stale ones
// during a drag. Either Ctrl or Alt is enough.
bool window_project_folder::copy_modifier_held(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers all = modifiers | QGuiApplication::queryKeyboardModifiers();
    return all & (Qt::ControlModifier | Qt::AltModifier);
}

bool window_project_folder::inside_local_bar(QPoint window_point) const
{
    if (!local_thumbnail_scroll)
        return false;
    // Starts from the scroll area and widens to the enclosing widget_local_bar if there is one, so
    // a drop beside the tiles but still on the bar counts as inside.
    const QWidget* bar = local_thumbnail_scroll;
    for (const QWidget* w = local_thumbnail_scroll; w; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("widget_local_bar")) {
            bar = w;
            break;
        }
    }
    return QRect(bar->mapTo(&window, QPoint(0, 0)), bar->size()).contains(window_point);
}

// The first kind of content that matches wins, and the order matters: a file keeps its path and
// name, while bare pixels have to be given a new one. Nothing is loaded while generation is
// locked.
void window_project_folder::load_mime(const QMimeData* data, Qt::KeyboardModifiers modifiers)
{
    if (!data)
        return;
    if (window.generation().locked()) {
        warn_folder_change_during_ai_processing();
        return;
    }
    window.relative_zoom_push();
    const bool copy = copy_modifier_held(modifiers);
    const bool has_folder = !project_folder_.isEmpty() && !recent_project_folders_.isEmpty();

    const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
    // Only the first URL decides. A remote first URL, as in a picture dragged from a web page,
    // falls through to the image branches.
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        QString path = urls.first().toLocalFile();
        if (path.isEmpty())
            return;
        // Copies only a plain file, and only with a modifier held and a folder open; a dropped
        // directory goes to do_load_image() as it is. QFile::copy does not overwrite, so the
        // target has to be a free name.
        if (copy && has_folder && QFileInfo(path).isFile()) {
            const QString target = vel::uniqueNumberedFilePath(project_folder_, QFileInfo(path).fileName());
            // A failed copy shows the dropped file itself.
            if (QFile::copy(path, target))
                path = target;
        }
        window.do_load_image(path, false);
        return;
    }

    if (vel::carries_outside_image_bytes(*data)) {
        const QByteArray bytes = vel::outside_image_bytes(*data);
        if (bytes.isEmpty()) {
            vel::message_box::critical(&window, tr("Error"),
                                       tr("The image is not in a format the program takes (JPEG, PNG, WebP or TIFF)."),
                                       QMessageBox::Ok);
            return;
        }
        // Taken like a picture of this program's own once it is decoded.
        outside_image_intake::decode(bytes, this, [this, modifiers](const QImage& picture, const QString& refusal) {
            if (picture.isNull()) {
                vel::message_box::critical(&window, tr("Error"), tr("The image could not be taken:\n\n%1").arg(refusal),
                                           QMessageBox::Ok);
                return;
            }
            // Re-enters with image data and no URLs, so the local file branch is skipped. The lock
            // is tested again on the way, as generation may have been locked since the drop.
            QMimeData decoded;
            decoded.setImageData(picture);
            load_mime(&decoded, modifiers);
        });
        return;
    }

    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        // With a project folder the picture becomes a timestamped PNG there; without one it is
        // only shown, unsaved.
        if (has_folder) {
            const QString name =
                QStringLiteral("Screenshot") + vel::generatedImageTimestampSuffix() + QStringLiteral(".png");
            const QString path = QDir(project_folder_).filePath(name);
            QString reason;
            if (outside_image_intake::write_png(picture, path, &reason)) {
                // The folder watcher brings the new file into the view; unwatched, it is opened here.
                if (!note_written_file(path))
                    window.do_load_image(path, false);
                window.setup_reference_image_view(-1);
                if (window.view_stack())
                    window.view_stack()->setCurrentIndex(0);
            } else {
                // Shown unsaved rather than lost.
                vel::message_box::critical(&window, tr("Error"),
                                           tr("Could not write:") + QLatin1Char(' ') + path + QStringLiteral("\n\n")
                                               + reason,
                                           QMessageBox::Ok);
                window.show_unsaved_image(unified_of(picture));
            }
        } else {
            window.show_unsaved_image(unified_of(picture));
        }
        if (window.image_view().zoom_navigator())
            window.image_view().zoom_navigator()->zoom_to_fit();
        // On this path the zoom pushed at the start is popped again, unless the view fits pictures
        // on load and so keeps the fit made just above.
        if (!window.image_view().fits_on_load())
            window.relative_zoom_pop();
        return;
    }

    vel::message_box::critical(&window, tr("Error"), tr("No image found in the clipboard or the drag and drop data."),
                               QMessageBox::Ok);
}

// Repeated calls with the same state return early, so drag handlers may call this on each move.
// Leaving stops the timer and takes back the copy cursor if it is up.
void window_project_folder::setFileDragHovering(bool on)
{
    if (file_drag_hovering_ == on)
        return;
    file_drag_hovering_ = on;
    if (!on) {
        if (file_drag_cursor_timer)
            file_drag_cursor_timer->stop();
        // Override cursors form a stack in Qt. The flag records our one entry, so exactly that
        // entry is popped and nobody else's.
        if (file_drag_copy_cursor_shown) {
            QGuiApplication::restoreOverrideCursor();
            file_drag_copy_cursor_shown = false;
        }
        return;
    }
    if (!file_drag_cursor_timer) {
        // Modifier changes reach no handler during a drag: poll them.
        file_drag_cursor_timer = new QTimer(this);
        file_drag_cursor_timer->setInterval(50);
        connect(file_drag_cursor_timer, &QTimer::timeout, this, &window_project_folder::updateFileDragCopyCursorFromModifiers);
    }
    file_drag_cursor_timer->start();
    // Sets the cursor at once instead of waiting for the first tick 50 ms later.
    updateFileDragCopyCursorFromModifiers();
}

bool window_project_folder::file_drag_cursor_polling() const
{
    return file_drag_cursor_timer && file_drag_cursor_timer->isActive();
}

void window_project_folder::updateFileDragCopyCursorFromModifiers()
{
    if (!file_drag_hovering_)
        return;
    // There is no event to ask here, so the answer rests on the queried keyboard state alone.
    const bool copy = copy_modifier_held(Qt::NoModifier);
    // Acts only on a change: holding Ctrl over many ticks pushes one cursor, and releasing it pops
    // one.
    if (copy == file_drag_copy_cursor_shown)
        return;
    if (copy)
        QGuiApplication::setOverrideCursor(Qt::DragCopyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    file_drag_copy_cursor_shown = copy;
}

// Chooses the action shown to the drag source. Pixels without a local file can only be copied, so
// they ask for a copy even with no key held; files ask for a copy only with a modifier.
void window_project_folder::applyIncomingFileDropAction(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    bool raw = false;
    if (data && data->hasImage()) {
        const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
        raw = urls.isEmpty() || !urls.first().isLocalFile();
    }
    const bool copy_possible = event->possibleActions() & Qt::CopyAction;
    if ((raw || copy_modifier_held(event->modifiers())) && copy_possible) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // A file offered as copy or move, with no key held, gets move; one offered as copy only keeps
    // the proposed action. accept() is used because acceptProposedAction() would put the proposed
    // action back.
    event->setDropAction(event->possibleActions() & Qt::MoveAction ? Qt::MoveAction : event->proposedAction());
    event->accept();
}

// Tests run from the most specific target to the general one. A reference slot under the pointer
// gets the event first, whatever is being dragged, and load_mime() comes last.
void window_project_folder::drop(QDropEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const auto finish = [this, event] {
        event->accept();
        setFileDragHovering(false);
    };

    for (QWidget* w = QApplication::widgetAt(window.mapToGlobal(pos)); w; w = w->parentWidget()) {
        if (auto* slot = qobject_cast<widget_reference*>(w)) {
            QCoreApplication::sendEvent(slot, event);
            return;
        }
        if (w == &window)
            break;
    }

    if (widget_reference* slot = widget_reference::widget_being_dragged.data()) {
        // Only a slot whose file is missing or temporary needs saving. One that already has a
        // lasting file goes on to the tests below.
        const bool unsaved = !QFileInfo::exists(slot->filePath) || vel::isTempImageFile(slot->filePath);
        if (inside_local_bar(pos) && unsaved) {
            slot->save_to_project_folder();
            finish();
            return;
        }
    }

    // A cloud tile dropped on its own bar changes nothing, on the local bar it is downloaded, and
    // on the view it is opened. Anywhere else it falls through to the mime data.
    if (widget_thumbnail* tile = dragged_cloud_tile()) {
        if (point_in_widget_of(&window, window.dam().file_bar(), pos)) {
            finish();
            return;
        }
        if (inside_local_bar(pos)) {
            // After the drop has returned: the download may ask about a name clash.
            const QPointer<widget_thumbnail> guarded(tile);
            QTimer::singleShot(0, this, [this, guarded] {
                // The tile may be deleted before the event loop comes round to this, in which case
                // the download is dropped.
                if (guarded)
                    window.download_cloud_asset_to_workspace(guarded);
            });
            finish();
            return;
        }
        if (point_in_widget_of(&window, window.view_stack(), pos)) {
            open_cloud_asset_in_view(tile, false);
            finish();
            return;
        }
    }

    const QMimeData* data = event->mimeData();
    if (!data) {
        load_mime(nullptr, Qt::NoModifier);
        event->setDropAction(Qt::CopyAction);
        finish();
        return;
    }
    // A local tile let go over its own bar is already where it belongs; loading it would open or
    // copy it needlessly.
    if (data->hasFormat(local_asset_mime) && inside_local_bar(pos)) {
        finish();
        return;
    }
    load_mime(data, event->modifiers());
    // Reports a copy whatever was shown while hovering, because a source told of a move may delete
    // its original.
    event->setDropAction(Qt::CopyAction);
    finish();
}

void window_project_folder::view_drop(QDropEvent* event)
{
    // Ends the hover first, so the copy cursor is gone before load_mime() can open a message box.
    setFileDragHovering(false);
    if (widget_reference* slot = widget_reference::widget_being_dragged.data()) {
        slot->show_in_view();
        return;
    }
    if (widget_thumbnail* tile = dragged_cloud_tile()) {
        open_cloud_asset_in_view(tile, false);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    load_mime(event->mimeData(), event->modifiers());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
