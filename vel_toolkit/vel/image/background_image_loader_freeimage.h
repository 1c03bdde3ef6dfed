#pragma once

#include "background_image_loader.h"

#include <QObject>

namespace vel {

// The typed front of a FreeImage-mode loader: results arrive in the thread
// that owns the front.
class background_image_loader_freeimage : public QObject
{
    Q_OBJECT
public:
    // Owned by its parent: destroying the front stops its loader's thread.
    explicit background_image_loader_freeimage(int cache_switch, QObject* parent = nullptr);
    ~background_image_loader_freeimage() override;

    void queue_image_load(const QString& path, int max_width, int max_height);
    void queue_images_load(const std::vector<QString>& paths, int max_width, int max_height);
    void cancel_pending();
    image_unified<image_freeimage> load_buffered_image(const QString& path, QDateTime& time);

signals:
    void signal_image_loaded(const vel::image_unified<vel::image_freeimage>& image, const QString& filepath);
    void signal_image_loaded_with_size(const vel::image_unified<vel::image_freeimage>& image, const QString& filepath,
                                       QSize original_size);

private:
    background_image_loader* loader = nullptr;
};

} // namespace vel
