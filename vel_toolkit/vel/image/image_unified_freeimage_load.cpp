#include "image_unified_freeimage.h"
#include "freeimage_file_format.h"

#include "image_decode_ahead.h"
#include "image_file_load.h"
#include "vel/core/timer.h"

#include <FreeImage.h>

#include <QFile>

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>

namespace vel {

namespace {

// Source pixels between two samples of the box's nearest-neighbour scaling
// of an upright a x b picture (the fitted size as the loader works it out).
double sample_spacing(double a, double b, QSize box)
{
    return a / b > double(box.width()) / double(box.height()) ? a / box.width() : b / box.height();
}

// The reduction of a JPEG's scaled decoding for a picture only shown within
// `box`: the largest of 8, 4 and 2 whose blocks stay within half the spacing
// of the box's samples, whichever way the tags turn the picture; 1 for none.
// whole gets the file's own size.
int box_reduction(const QString& path, QSize box, QSize& whole)
{
    const QByteArray name = QFile::encodeName(path);
    // An unreadable file is left to the load, which reports nothing for it.
    if (freeimage_format_from_file_name(path) != FIF_JPEG || !QFile(path).open(QIODevice::ReadOnly))
        return 1;
    FIBITMAP* header = FreeImage_Load(FIF_JPEG, name.constData(), FIF_LOAD_NOPIXELS);
    if (!header)
        return 1;
    whole = QSize(int(FreeImage_GetWidth(header)), int(FreeImage_GetHeight(header)));
    FreeImage_Unload(header);
    if (whole.isEmpty())
        return 1;
    const double w = whole.width(), h = whole.height();
    const double spacing = std::min(sample_spacing(w, h, box), sample_spacing(h, w, box));
    for (const int d : {8, 4, 2})
        if (2 * d <= spacing)
            return d;
    return 1;
}

// The size hint under which FreeImage decodes at 1 / d: it keeps the larger
// side at or above the hint.
int size_hint_for(QSize whole, int d)
{
    return d > 1 ? std::max(whole.width(), whole.height()) / d : 0;
}

// The axes that correct_orientation(code) reverses.
Qt::Orientations mirrored_by(int code)
{
    switch (code) {
    case 2: case 8: return Qt::Horizontal;
    case 4: case 6: return Qt::Vertical;
    case 3: case 7: return Qt::Horizontal | Qt::Vertical;
    default: return {};
    }
}

int reduced_side(int side, int d)
{
    return (side + d - 1) / d;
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
    load_decoding_meanwhile(path, correct_orientation, 0, nullptr);
    return bool(*this);
}

bool image_unified<image_freeimage>::load_decoded_ahead(const QString& path, image_decode_ahead& ahead)
{
    load_decoding_meanwhile(path, true, 0, nullptr, &ahead);
    return bool(*this);
}

const QStringList& image_unified<image_freeimage>::box_load_tags()
{
    static const QStringList names{QStringLiteral("Orientation"), QStringLiteral("ColorSpace"),
                                   QStringLiteral("InteropIndex"), QStringLiteral("Rating"),
                                   QStringLiteral("Description")};
    return names;
}

box_load image_unified<image_freeimage>::load_for_box(const QString& path, QSize box)
{
    QSize whole;
    const int d = box.width() > 0 && box.height() > 0 ? box_reduction(path, box, whole) : 1;
    const bool shown_small = box.width() > 0 && box.height() > 0;
    const int code = load_decoding_meanwhile(path, true, size_hint_for(whole, d), shown_small ? &box_load_tags() : nullptr);
    return box_load_of(whole, d, code);
}

box_load image_unified<image_freeimage>::load_for_box_with_tags(const QString& path, QSize box, exif_tag_map tags)
{
    QSize whole;
    const int d = box.width() > 0 && box.height() > 0 ? box_reduction(path, box, whole) : 1;
    const int size_hint = size_hint_for(whole, d);
    FIBITMAP* decoded = image_freeimage::decode_file(path, false, size_hint);
    const int code = take_kind_and_tags(*this, path, std::move(tags));
    FIBITMAP* turn_target = (code == 6 || code == 8) && size_hint == 0 ? allocate_turn_target(path) : nullptr;
    finish_upright(decoded, path, code, turn_target);
    return box_load_of(whole, d, code);
}

box_load image_unified<image_freeimage>::box_load_of(QSize whole, int d, int code) const
{
    box_load loaded;
    loaded.whole = QSize(width(), height());
    if (d == 1 || !*this)
        return loaded;
    const bool turned = code >= 5;
    loaded.whole = turned ? whole.transposed() : whole;
    const QSize stored = turned ? QSize(height(), width()) : QSize(width(), height());
    // Only a decode of the expected size has the expected blocks.
    if (stored == QSize(reduced_side(whole.width(), d), reduced_side(whole.height(), d))) {
        loaded.reduction = d;
        loaded.mirrored = mirrored_by(code);
    }
    return loaded;
}

void image_unified<image_freeimage>::finish_upright(FIBITMAP* decoded, const QString& path, int code,
                                                    FIBITMAP* turn_target)
{
    if (!finish_load(decoded, path, exif_tags, code, turn_target) && code != 0)
        correct_orientation(code, true);
    if (is_raw)
        apply_raw_tone_correction(*this);
}

// The decode runs on a thread of its own while this one waits for the tags
// (the metadata bridge handles this thread's events meanwhile).
int image_unified<image_freeimage>::load_decoding_meanwhile(const QString& path, bool upright, int size_hint,
                                                            const QStringList* tag_names, image_decode_ahead* ahead)
{
    // A full-size decode may come wide and upright (set before the future is ready).
    auto wide_upright = std::make_shared<bool>(false);
    const auto decode = [path, size_hint, wide_upright] {
        return size_hint > 0 ? image_freeimage::decode_file(path, false, size_hint)
                             : image_freeimage::decode_file_wide(path, *wide_upright);
    };
    std::future<FIBITMAP*> pending;
    if (ahead) {
        // Bytes that did not decode ahead get the file's own decode, and its report.
        pending = std::async(std::launch::deferred, [path, ahead] {
            FIBITMAP* bitmap = ahead->take();
            return bitmap ? bitmap : image_freeimage::decode_file(path, false, 0);
        });
    } else {
        try {
            pending = std::async(std::launch::async, decode);
        } catch (const std::system_error&) {
            pending = std::async(std::launch::deferred, decode); // no thread to spare: decode after the tags
        }
    }
    timer t("load_decoding_meanwhile", true, 0, timer::hierarchy_mode_default(), true);
    const int tag_code = read_kind_and_tags(*this, path, tag_names);
    t.add_step("tags", 0);
    const int code = upright ? tag_code : 0;
    // The tags usually come well before the pixels: the bitmap to turn them into is made meanwhile.
    FIBITMAP* turn_target = (code == 6 || code == 8) && size_hint == 0 ? allocate_turn_target(path) : nullptr;
    FIBITMAP* decoded = pending.get();
    t.add_step("waiting for the decode", 0);
    if (!finish_load(decoded, path, exif_tags, code, turn_target, *wide_upright) && code != 0)
        correct_orientation(code, true);
    t.add_step("finishing", 0);
    if (is_raw)
        apply_raw_tone_correction(*this);
    return code;
}

} // namespace vel
