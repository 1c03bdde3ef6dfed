#pragma once

#include <QLoggingCategory>

// "quillon.visualizer.thumbnail_cache": the warnings of the visualizer's thumbnail cache.
Q_DECLARE_LOGGING_CATEGORY(visualizer_thumb_cache_log)
