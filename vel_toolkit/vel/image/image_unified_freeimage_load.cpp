#include "image_unified_freeimage.h"
#include "freeimage_file_format.h"

#include "image_file_load.h"

#include <FreeImage.h>

#include <QFile>

#include <algorithm>
#include <future>
#include <system_error>

namespace vel {

namespace {

// The size hint that decodes a JPEG shrunk by the largest of 8, 4 and 2 that
// leaves both sides at least twice the box's larger side (so also after a
// quarter turn); 0 for no shrinking. full gets the file's own size.
int shrink_hint(const QString& path, QSize box, QSize& full)
{
    const QByteArray name = QFile::encodeName(path);
    // An unreadable file is left to the load, which reports nothing for it.
    if (freeimage_format_from_file_name(path) != FIF_JPEG || !QFile(path).open(QIODevice::ReadOnly))
        return 0;
    FIBITMAP* header = FreeImage_Load(FIF_JPEG, name.constData(), FIF_LOAD_NOPIXELS);
    if (!header)
        return 0;
    full = QSize(int(FreeImage_GetWidth(header)), int(FreeImage_GetHeight(header)));
    FreeImage_Unload(header);
    const int least = 2 * std::max(box.width(), box.height());
    const int shorter = std::min(full.width(), full.height());
    for (const int d : {8, 4, 2})
        if (shorter / d >= least)
            return std::max(full.width(), full.height()) / d; // FreeImage keeps the larger side >= the hint
    return 0;
}

} // namespace

image_unified<image_freeimage>::image_unified(const QString& path, bool skip_metadata, bool unused,
                                              bool correct_orientation)
{
    construct_from_file(*this, path, skip_metadata, unused, correct_orientation);
}

bool image_unified<image_freeimage>::load(const QString& path, bool skip_metadata, bool, bool correct_orientation)
{
    if (skip_metadata || path.startsWith(QLatin1Char(':'))) {
        load_image_file(*this, path, skip_metadata, correct_orientation, true,
                        [&] { image_freeimage::operator=(image_freeimage(path, false, exif_tags)); });
        return bool(*this);
    }
    load_decoding_meanwhile(path, correct_orientation, 0);
    return bool(*this);
}

QSize image_unified<image_freeimage>::load_for_box(const QString& path, QSize box)
{
    QSize full;
    const int hint = box.width() > 0 && box.height() > 0 ? shrink_hint(path, box, full) : 0;
    const int code = load_decoding_meanwhile(path, true, hint);
    if (hint == 0 || !*this)
        return QSize(width(), height());
    return code >= 5 ? full.transposed() : full;
}

// The decode runs on a thread of its own while this one waits for the tags
// (the metadata bridge handles this thread's events meanwhile).
int image_unified<image_freeimage>::load_decoding_meanwhile(const QString& path, bool upright, int size_hint)
{
    const auto decode = [path, size_hint] { return image_freeimage::decode_file(path, false, size_hint); };
    std::future<FIBITMAP*> pending;
    try {
        pending = std::async(std::launch::async, decode);
    } catch (const std::system_error&) {
        pending = std::async(std::launch::deferred, decode); // no thread to spare: decode after the tags
    }
    const int tag_code = read_kind_and_tags(*this, path);
    const int code = upright ? tag_code : 0;
    // The tags usually come well before the pixels: the bitmap to turn them into is made meanwhile.
    FIBITMAP* turn_target = (code == 6 || code == 8) && size_hint == 0 ? allocate_turn_target(path) : nullptr;
    if (!finish_load(pending.get(), path, exif_tags, code, turn_target) && code != 0)
        correct_orientation(code, true);
    if (is_raw)
        apply_raw_tone_correction(*this);
    return code;
}

} // namespace vel
