/*
 * Handles how pictures enter and leave a slot by hand: file dialog, drag and drop, and context
 * menu. Incoming pictures are passed to one of the load methods, or to the host for a cloud asset.
 * During a drag out of a slot, widget_being_dragged names the source, and dropFromSlot uses it to
 * copy the picture directly. The slot's filePath ties the rest together, since dragging out and
 * showing in the file browser both need a real file.
 */
#include "widget_reference.h"

#include "prompts/TempImageFiles.h"
#include "prompt_ui_settings.h"
#include "reference_host.h"

#include "vel/image/image_file_name_filters.h"
#include "vel/image/outside_image_decode.h"
#include "vel/ui/desktop_launcher.h"
#include "vel/ui/file_dialog.h"
#include "vel/ui/menu_helpers.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineF>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSettings>
#include <QStandardPaths>

void widget_reference::chooseFile()
{
    reference_host* host = reference_host::instance();
    const QString pictures = prompt_ui_settings::path_image_loaded_default();
    // Without a host or its settings, the dialog opens in the default pictures folder.
    QSettings* settings = host ? host->settings() : nullptr;
    const QString folder =
        settings ? settings->value(prompt_ui_settings::path_image_loaded, pictures).toString() : pictures;
    const QString filter = tr("All Supported Image Files") + QStringLiteral(" (")
                           + vel::imageFileNameFilters().join(QLatin1Char(' ')) + QLatin1Char(')');
    // Opens inside the folder with an empty name field.
    vel::file_dialog dialog(this, tr("Load Reference Image"), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return;
    loadImage(dialog.selectedFiles().value(0));
}

void widget_reference::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are left to the parent and don't overwrite pressPos, the start point for
    // measuring a drag.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressPos = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

void widget_reference::mouseMoveEvent(QMouseEvent* event)
{
    // The drag starts only beyond the platform's distance, so a slightly shaky click stays a
    // click. With a distance of 10, moving from (50, 50) to (56, 58) is exactly 10 and starts
    // nothing.
    if ((event->buttons() & Qt::LeftButton) && hasImage()
        && QLineF(event->position(), QPointF(pressPos)).length() > QApplication::startDragDistance())
        startDragOut();
    QPushButton::mouseMoveEvent(event);
}

void widget_reference::startDragOut()
{
    widget_being_dragged = this;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The picture may have no file, or its file may be gone. The temporary copy is remembered, so
    // the next drag can use it again; if writing fails, the old path stays.
    if (!QFileInfo(filePath).isFile()) {
        const QString written = vel::writeTempPng(image);
        if (!written.isEmpty())
            filePath = written;
    }
    set_mime_local_file(mime, filePath);
    const double r = double(image.width()) / double(image.height());
    const QSize size = r > 1 ? QSize(200, int(200 / r)) : QSize(int(200 * r), 200);
    drag->setMimeData(mime);
    // The longer side is 200. For a very thin picture the other side can round to 0, so it is
    // raised to 1.
    drag->setPixmap(QPixmap::fromImage(image.scaled_fast(qMax(1, size.width()), qMax(1, size.height()))));
    // Blocks until the drag ends, so the drop on another slot happens while widget_being_dragged
    // is still set.
    drag->exec(Qt::CopyAction);
    widget_being_dragged = nullptr;
    setDown(false); // the drag took the release
}

// Judges only the kind of data, so a drag accepted here can still be refused in dropEvent, for
// instance when the data holds no usable picture.
bool widget_reference::acceptsDrag(const QMimeData* mime) const
{
    if (mime && (mime->hasUrls() || mime->hasImage() || vel::carries_outside_image_bytes(*mime)))
        return true;
    reference_host* host = reference_host::instance();
    return host && host->dragged_cloud_asset_tile();
}

void widget_reference::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void widget_reference::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool widget_reference::dropFromSlot(QDropEvent* event)
{
    const widget_reference* source = widget_being_dragged;
    if (!source || !source->hasImage())
        return false;
    // Both values are read before loading, because the source can be this very slot. They are set
    // again afterwards so that they belong to the new picture.
    const QString path = source->filePath;
    const QString cache = source->base64Cache;
    loadImageInternal(source->image, true);
    filePath = path;
    base64Cache = cache;
    event->acceptProposedAction();
    return true;
}

// The order matters. A drag from a slot also carries a file, so it must be caught first to keep
// the picture and its cached text without reading the file again.
void widget_reference::dropEvent(QDropEvent* event)
{
    if (dropFromSlot(event))
        return;
    reference_host* host = reference_host::instance();
    if (QObject* tile = host ? host->dragged_cloud_asset_tile() : nullptr) {
        // True only says that the fetch has started; the picture arrives later.
        if (host->download_cloud_asset_to_reference(tile, this))
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    // Only the first address counts. A web address has no local path and falls through to the
    // picture data below.
    if (mime && mime->hasUrls() && !mime->urls().isEmpty() && !mime->urls().first().toLocalFile().isEmpty()) {
        loadImage(mime->urls().first().toLocalFile());
        event->acceptProposedAction();
        return;
    }
    if (mime && vel::carries_outside_image_bytes(*mime)) {
        // Another program's picture: its bytes decode on a worker within the pixel cap, not here.
        const QByteArray bytes = vel::outside_image_bytes(*mime);
        if (bytes.isEmpty()) {
            event->ignore();
            return;
        }
        // Slot 2 receiving PNG bytes passes on the name "ref2.png". The drop is accepted before
        // the worker has finished decoding.
        loadImageFromData(bytes, name + QLatin1Char('.') + QMimeDatabase().mimeTypeForData(bytes).preferredSuffix());
        event->acceptProposedAction();
        return;
    }
    if (mime && mime->hasImage()) {
        const QImage dropped = qvariant_cast<QImage>(mime->imageData());
        if (dropped.isNull()) {
            event->ignore();
            return;
        }
        loadImageInternal(vel::image_unified<vel::image_crossbreed>(dropped.convertToFormat(QImage::Format_ARGB32)),
                          true);
        // Gives the slot a file for later use. If none could be written, startDragOut tries again.
        filePath = vel::writeTempPng(dropped);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void widget_reference::contextMenuEvent(QContextMenuEvent* event)
{
    if (!hasImage()) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.setStyleSheet(menu_css());
    QAction* show = menu.addAction(tr("Show in View"));
    QAction* reveal = nullptr;
    if (!filePath.isEmpty() && QFileInfo(filePath).isFile())
        reveal = menu.addAction(tr("Show in File Browser"));
    QAction* copy = menu.addAction(tr("Copy to project folder"));
    // A dismissed menu returns null, and reveal is null too when there is no file; that is why the
    // test for reveal also checks chosen.
    QAction* chosen = vel::message_box::run_menu(&menu, event->globalPos());
    if (chosen == show)
        show_in_view();
    else if (chosen && chosen == reveal)
        vel::desktop_launcher::reveal_file(this, tr("Show in File Browser"), filePath);
    else if (chosen == copy)
        save_to_project_folder();
    event->accept();
}

void widget_reference::show_in_view()
{
    if (reference_host* host = reference_host::instance()) {
        // Slot numbers start at 1 and the host's index at 0. The view is switched first, so the
        // zoom fits the new picture.
        host->setup_reference_image_view(slotNumber - 1);
        host->zoom_to_fit();
    }
}
