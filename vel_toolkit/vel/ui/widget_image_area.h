#pragma once

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"

#include <QString>
#include <QWidget>

class QDragEnterEvent;
class QDropEvent;
class QMoveEvent;

namespace vel {

class view_widget;

// The panel that holds the image being edited: the loaded file, its display copies and the viewer.
// Loads files dropped on it or sent by the system, and tells the owner about each load.
class widget_image_area : public QWidget
{
    Q_OBJECT

public:
    widget_image_area(QWidget* parent, bool show_canvas, bool unedited_only, bool no_bar);
    ~widget_image_area() override;

    // Loads the file; a file that cannot be decoded is reported to the user and the image shown
    // before stays.
    void load_image(const QString& path);
    void set_image(bool show_unedited);

    bool show_canvas = false;
    bool unedited_only = false;
    bool no_bar = false;
    view_widget* view = nullptr;
    image_unified<image_freeimage> image;
    image_unified<image_crossbreed> unedited;
    image_unified<image_crossbreed> modified;
    image_unified<image_crossbreed> navigation_image;
    image_unified<image_crossbreed> canvas;
    QString last_folder;
    QString last_file_name;

signals:
    void signal_image_load(QString filename);
    void signal_image_save();
    void moved();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void show_loaded_image();
    void report_unreadable(const QString& path);
};

} // namespace vel
