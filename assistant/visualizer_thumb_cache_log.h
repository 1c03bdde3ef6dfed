#pragma once

#include <QLoggingCategory>

// "quillon.visualizer.thumbnail_cache": the warnings of both thumbnail caches.
Q_DECLARE_LOGGING_CATEGORY(visualizer_thumb_cache_log)
