#pragma once

// The on-disk cache of connector thumbnails. A first form: only the clean-up that start-up runs.
class nexo_thumbnail_cache
{
public:
    // Deletes cached thumbnails older than 24 hours.
    static void cleanupExpired();
};
