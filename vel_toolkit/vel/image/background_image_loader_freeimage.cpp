/*
 * Gives callers a FreeImage-only front to background_image_loader: requests go straight to an
 * inner loader created in FreeImage mode, and each result it signals is emitted twice, without and
 * then with the original size. The inner loader lives from the constructor until the destructor,
 * which deletes it only if its shutdown succeeds.
 */
#include "background_image_loader_freeimage.h"

namespace vel {

// The loader gets no QObject parent, because a parent would delete it even when the destructor has
// to leave it alive.
background_image_loader_freeimage::background_image_loader_freeimage(int cache_switch, QObject* parent)
    : QObject(parent), loader(new background_image_loader(background_image_loader::mode_freeimage, cache_switch, nullptr))
{
    // Passing this as context makes Qt drop the connection with this object, so a loader that
    // outlives it cannot call back into it.
    connect(loader, &background_image_loader::signal_image_loaded_freeimage, this,
            [this](const image_unified<image_freeimage>& image, const QString& path, QSize original_size) {
                emit signal_image_loaded(image, path);
                emit signal_image_loaded_with_size(image, path, original_size);
            });
}

background_image_loader_freeimage::~background_image_loader_freeimage()
{
    if (!loader)
        return;
    // A thread still busy after the grace period keeps its loader alive, so it
    // never touches freed memory; the image thread registry joins it at exit.
    if (loader->shutdown(2000))
        delete loader;
    loader = nullptr;
}

void background_image_loader_freeimage::queue_image_load(const QString& path, int max_width, int max_height)
{
    if (loader)
        loader->queue_image_load(path, max_width, max_height);
}

void background_image_loader_freeimage::queue_images_load(const std::vector<QString>& paths, int max_width,
                                                          int max_height)
{
    if (loader)
        loader->queue_images_load(paths, max_width, max_height);
}

void background_image_loader_freeimage::cancel_pending()
{
    if (loader)
        loader->cancel_pending();
}

// Without a loader the result is a default-constructed image and time keeps its value.
image_unified<image_freeimage> background_image_loader_freeimage::load_buffered_image(const QString& path,
                                                                                      QDateTime& time)
{
    return loader ? loader->load_buffered_freeimage(path, time) : image_unified<image_freeimage>();
}

} // namespace vel
