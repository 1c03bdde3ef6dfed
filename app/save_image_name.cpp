/*
 * Drops the shown name's folder and last extension, strips the old timestamp, and cleans the name
 * after both suffixes are added.
 */
#include "save_image_name.h"

#include "prompts/GeneratedImageNames.h"

#include "vel/core/safe_path.h"

#include <QFileInfo>

QString save_image_name(const QString& shown_name, const QString& timestamp_suffix, const QString& suffix)
{
    const QString base = vel::stripGeneratedImageTimestampAndVariantSuffix(QFileInfo(shown_name).completeBaseName());
    return vel::safe_path_component(base + timestamp_suffix + suffix);
}
