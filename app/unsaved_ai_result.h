#pragma once

#include "vel/image/exif_tag_map.h"
#include "vel/image/image_unified_freeimage.h"

#include <QByteArray>
#include <QString>

// An AI result the project folder did not take, kept for the user to save elsewhere.
struct unsaved_ai_result
{
    // The decoded result, as it would have been saved.
    vel::image_unified<vel::image_freeimage> image;
    // The relay's bytes when they were to be kept as they came, and their format ("jpeg", "png").
    QByteArray bytes;
    QString format;
    vel::exif_tag_map tags;
    QString base_name;
    // Why writing the bytes failed (errno), 0 when unknown.
    int error_number = 0;

    // Whether a file at path gets the bytes as they are: its suffix names their format.
    bool keeps_bytes_for(const QString& path) const;
    // Room it takes on disk, roughly, for telling a full disk from other failures.
    qint64 size_on_disk() const;
};
