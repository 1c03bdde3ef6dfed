/*
 * Defines the declared category, which the cache passes to the shared file functions.
 */
#include "visualizer_thumb_cache_log.h"

Q_LOGGING_CATEGORY(visualizer_thumb_cache_log, "quillon.visualizer.thumbnail_cache")
