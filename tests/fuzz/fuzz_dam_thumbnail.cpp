// DAM thumbnails: the bytes the connector sends for a tile, and what the disk
// cache gives back. The first byte says which the rest is; a cache entry's
// keys (connection and asset ids from the connector) come from the bytes too.
// Decodes stay under the pixel cap, tiles within 150 x 100, entries in the
// cache folder, and a stored tile reads back at its size.
#include "fuzz_support.h"

#include "dam/nexo_thumbnail_cache.h"
#include "dam/thumbnail_job.h"

#include "vel/core/safe_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    bl::fuzz::use_pixel_cap();
    if (size < 1)
        return 0;
    const QByteArray bytes = bl::fuzz::bytes_of(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const QImage decoded = thumbnail_job::decode(bytes);
        bl::fuzz::check_pixel_cap(decoded.width(), decoded.height());
        const QImage tile = thumbnail_job::fitted(decoded);
        BL_FUZZ_CHECK(tile.width() <= 150 && tile.height() <= 100,
                      QStringLiteral("%1 x %2").arg(tile.width()).arg(tile.height()));
        if (tile.isNull())
            return 0;
        nexo_thumbnail_cache::store(QStringLiteral("c"), QStringLiteral("a"), tile);
        BL_FUZZ_CHECK(nexo_thumbnail_cache::load(QStringLiteral("c"), QStringLiteral("a")).size() ==
                          tile.size(),
                      QStringLiteral("the stored tile"));
        return 0;
    }
    const bl::fuzz::split_input keys = bl::fuzz::split_at(bytes, '\0');
    const bl::fuzz::split_input rest = bl::fuzz::split_at(keys.tail, '\0');
    const QString connection = QString::fromUtf8(keys.head), asset = QString::fromUtf8(rest.head);
    const QString path = nexo_thumbnail_cache::filePath(connection, asset);
    if (path.isEmpty())
        return 0;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    BL_FUZZ_CHECK(vel::path_lies_inside(cache, path), path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    bl::fuzz::write_file(QFileInfo(path).absolutePath(), QFileInfo(path).fileName(), rest.tail);
    const QImage entry = nexo_thumbnail_cache::load(connection, asset);
    bl::fuzz::check_pixel_cap(entry.width(), entry.height());
    return 0;
}
