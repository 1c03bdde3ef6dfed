/*
 * Loads an image file from a call, a drop or a file-open event and passes one of its display
 * copies to the viewer. All three routes end in load_image, which replaces the stored image only
 * after a successful load, emits signal_image_load, then shows and fits the result. set_image
 * picks the copy: unedited, modified or canvas. The viewer receives addresses of members, so these
 * must outlive its use of them.
 */
#include "vel/ui/widget_image_area.h"

#include "vel/ui/message_box.h"
#include "vel/ui/scene_image.h"
#include "vel/ui/view_widget.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QGridLayout>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace vel {

widget_image_area::widget_image_area(QWidget* parent, bool show_canvas, bool unedited_only, bool no_bar)
    : QWidget(parent), show_canvas(show_canvas), unedited_only(unedited_only), no_bar(no_bar)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    view = new view_widget(this, !no_bar);
    // Replaces the style sheet the viewer set in its own constructor.
    view->setStyleSheet(QStringLiteral("background-color:rgb(0,0,0);border-style:none;"));
    grid->addWidget(view);

    last_folder = QSettings()
                      .value(QStringLiteral("last_image_load_path"),
                             QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                      .toString();
    setAcceptDrops(true);
}

widget_image_area::~widget_image_area() = default;

void widget_image_area::load_image(const QString& path)
{
    // An empty or missing path is ignored without a message; only a file that exists can be
    // reported.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // Decoding into a local leaves the current image untouched on failure.
    image_unified<image_freeimage> loaded;
    if (!loaded.load(path, false, false, true) || !loaded) {
        report_unreadable(path);
        return;
    }
    loaded.convert_to_32_bits();
    image = std::move(loaded);
    unedited = image.to_crossbreed();
    unedited.copy_file_info(image);
    // Emitted before display, so a directly connected slot can fill modified before set_image
    // reads it.
    emit signal_image_load(path);
    show_loaded_image();
    view->fit_image(true);
}

void widget_image_area::show_loaded_image()
{
    if (!unedited_only) {
        set_image(false);
        return;
    }
    if (image)
        view->set_image(&unedited, false);
    update();
}

void widget_image_area::report_unreadable(const QString& path)
{
    const QFileInfo info(path);
    QString reason;
    // The order matters: permission is checked first, then size, and what remains is blamed on the
    // format. A readable file of 0 bytes is reported as empty.
    if (!info.isReadable())
        reason = tr("The file cannot be read. Check that you are allowed to open it.");
    else if (info.size() == 0)
        reason = tr("The file is empty.");
    else
        reason = tr("It is not an image in a format that can be read, or the file is damaged.");
    message_box::critical(this, tr("Cannot open the image"),
                          tr("The image \"%1\" could not be opened.").arg(info.fileName()) + QLatin1Char('\n')
                              + reason);
}

void widget_image_area::set_image(bool show_unedited)
{
    if (show_unedited || unedited_only) {
        if (image)
            view->set_image(&unedited, false);
        update();
        return;
    }
    // With no modified image yet, the viewer keeps what it was showing.
    if (modified.isNull()) {
        update();
        return;
    }
    QImage* target = &modified;
    bool blank = false;
    if (show_canvas) {
        // The canvas is rebuilt only when its size differs from the loaded image. Going from
        // 800x600 to 1024x768 gives a new zeroed canvas; a later call at the same size keeps its
        // contents.
        if (canvas.width() != image.width() || canvas.height() != image.height()) {
            canvas = image_unified<image_crossbreed>::zeroed(image.width(), image.height());
            blank = true;
        }
        target = &canvas;
    }
    view->set_image(target, false);
    // Comes after the viewer has been given the canvas, and only for a newly made one.
    if (blank)
        view->item->mark_blank();
    update();
}

// Consumes file-open events, including those for folders, which load nothing. Everything else must
// go to QWidget::event, which dispatches to the move and drag handlers below.
bool widget_image_area::event(QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QWidget::event(event);
    const QString file = static_cast<QFileOpenEvent*>(event)->file();
    if (!QFileInfo(file).isDir())
        load_image(file);
    return true;
}

void widget_image_area::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit moved();
}

void widget_image_area::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts every drag; what it carries is checked on drop.
    event->acceptProposedAction();
}

void widget_image_area::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return;
    // Only the first URL counts, so dropping several files loads one. Remote URLs and folders are
    // ignored.
    const QUrl first = data->urls().first();
    if (!first.isLocalFile())
        return;
    const QString path = first.toLocalFile();
    if (!QDir(path).exists())
        load_image(path);
}

} // namespace vel
