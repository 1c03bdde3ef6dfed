/*
 * Answers the reference slots' requests by calling the window through a stored raw pointer.
 * Besides forwarding, fixup_image settles the pixel format first and dragged_cloud_asset_tile
 * filters what is being dragged. Tiles cross this interface as QObject and are cast back on their
 * way to the window.
 */
#include "main_window_reference_host.h"

#include "main_window.h"
#include "dam/widget_thumbnail.h"

main_window_reference_host::main_window_reference_host(MainWindow* window) : window(window) {}

main_window_reference_host::~main_window_reference_host() = default;

QSettings* main_window_reference_host::settings()
{
    return &window->settings();
}

QString main_window_reference_host::project_folder() const
{
    return window->folder().project_folder();
}

void main_window_reference_host::fixup_image(vel::image_unified<vel::image_crossbreed>& image)
{
    if (image.isNull())
        return;
    // The window's own fixup therefore receives only ARGB32 pixels. The explicit QImage::operator=
    // replaces just the QImage part of the object, so other members are not assigned by it.
    if (image.format() != QImage::Format_ARGB32)
        image.QImage::operator=(image.convertToFormat(QImage::Format_ARGB32));
    window->fixup_image(image);
}

QMap<QString, vel::SnippetPictureVariant> main_window_reference_host::getCurrentTabPictureVariants() const
{
    return window->getCurrentTabPictureVariants();
}

void main_window_reference_host::update_prompt_references()
{
    window->update_prompt_references();
}

void main_window_reference_host::syncRefSlotUIToCurrentTab()
{
    window->syncRefSlotUIToCurrentTab();
}

void main_window_reference_host::update_token_prices()
{
    window->update_token_prices();
}

void main_window_reference_host::update_image(const QRect& area)
{
    window->update_image(area);
}

void main_window_reference_host::setup_reference_image_view(int index)
{
    window->setup_reference_image_view(index);
}

void main_window_reference_host::zoom_to_fit()
{
    window->zoom_to_fit();
}

QObject* main_window_reference_host::dragged_cloud_asset_tile() const
{
    // No dragged tile and a tile of another kind both come back as null, so a caller needs only
    // one test.
    widget_thumbnail* tile = widget_thumbnail::widget_being_dragged.data();
    return tile && tile->kind == widget_thumbnail::cloud ? tile : nullptr;
}

bool main_window_reference_host::download_cloud_asset_to_reference(QObject* tile, widget_reference* slot)
{
    // qobject_cast gives null for an object that is not a widget_thumbnail, so the window can
    // receive a null tile.
    return window->download_cloud_asset_to_reference(qobject_cast<widget_thumbnail*>(tile), slot);
}
