#pragma once

#include "ai/prompt_visualizer.h"

#include <QPixmap>
#include <QString>

// The prompt visualizer's thumbnails on disk, one PNG per image id and size,
// kept for a day. GUI thread only.
namespace visualizer_thumbnail_cache {

QString filePath(const QString& id, vel::api_proxy::prompt_visualizer::thumbnail_size size);
QPixmap load(const QString& id, vel::api_proxy::prompt_visualizer::thumbnail_size size);
void store(const QString& id, vel::api_proxy::prompt_visualizer::thumbnail_size size, const QPixmap& pixmap);
void cleanupExpired();

} // namespace visualizer_thumbnail_cache
