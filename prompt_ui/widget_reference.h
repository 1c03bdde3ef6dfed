#pragma once

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/ui/grabbable_rect.h"

#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class ButtonHitAreaWrapper;
class QMimeData;

namespace vel {
class button_dark_flat;
}

// One reference image slot: empty (a dashed invitation) or a picture with an eye that switches it
// on or off for the active variant and a trash can. Filled by click, drop, download or stored prompt.
class widget_reference : public QPushButton
{
    Q_OBJECT

public:
    widget_reference(int slotNumber, QWidget* parent = nullptr);
    ~widget_reference() override;

    void loadImage(const QString& path);
    // Decodes outside bytes on a worker within the pixel cap; the slot takes the picture on its own
    // thread, and done tells whether it did. Neither happens when the slot is gone by then, or when a
    // newer picture, a clearing or a newer request came meanwhile.
    void loadImageFromData(const QByteArray& bytes, const QString& name, std::function<void(bool taken)> done = {});
    void loadImageFromBase64(const QString& base64, const QString& fileName);
    void clearImage();
    QString getImageAsBase64() const;
    vel::image_unified<vel::image_freeimage> getImageAsFreeimage() const;

    bool isEyeChecked() const;
    void setButtonEyeChecked(bool on);
    bool isActiveAndEnabled() const;
    void setEyeButtonGreyed(bool usable);
    void updateEyeButtonToolTip();
    void toggle_button_eye_checked();
    void adjust_widget_to_loaded_image();
    void loadImageInternal(vel::image_unified<vel::image_crossbreed> picture, bool checkLimit);
    void loadImageInternal(const vel::image_unified<vel::image_freeimage>& picture, bool checkLimit);
    void show_in_view();
    void save_to_project_folder();
    void chooseFile();

    bool hasImage() const { return !image.isNull(); }
    // Where the picture is drawn inside the slot; empty when there is none.
    QRect pictureRect() const;
    ButtonHitAreaWrapper* trashHitArea() const { return trashArea; }
    ButtonHitAreaWrapper* eyeHitArea() const { return eyeArea; }
    vel::button_dark_flat* eyeButton() const { return eye; }
    vel::button_dark_flat* trashButton() const { return trash; }

    vel::image_unified<vel::image_crossbreed> image;
    // The slot's own file: where the picture was loaded from, or a temporary copy; empty when none.
    QString filePath;
    vel::grabbable_rect rect_crop;
    QPoint pressPos;
    const int slotNumber;
    const QString name;
    QString base64Cache;
    bool forceDrawDisabled = false;

    // The slot whose picture is being dragged out, null otherwise.
    static QPointer<widget_reference> widget_being_dragged;

signals:
    void stateChanged();
    void referenceImageLoaded(const QString& name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    vel::button_dark_flat* makeIconButton(ButtonHitAreaWrapper* area, const QString& toolTip);
    void resetCrop();
    bool acceptsDrag(const QMimeData* mime) const;
    bool dropFromSlot(QDropEvent* event);
    void startDragOut();
    void paintEmpty(QPainter& painter, const QRect& area);

    // Counts the changes of the picture, so a decode that ends late knows it was overtaken.
    quint64 pictureChanges = 0;
    ButtonHitAreaWrapper* trashArea = nullptr;
    ButtonHitAreaWrapper* eyeArea = nullptr;
    vel::button_dark_flat* trash = nullptr;
    vel::button_dark_flat* eye = nullptr;
};
