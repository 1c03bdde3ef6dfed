#include "image_freeimage.h"
#include "freeimage_file_format.h"
#include "image_decode_guard.h"
#include "image_thread_registry.h"

#include "adobe_rgb_profile.h"
#include "freeimage_pixel_memory.h"
#include "icc_profile_bytes.h"
#include "jpeg_wide_decode.h"
#include "qbytearray_io.h"
#include "quarter_turn.h"
#include "shared_color_transforms.h"
#include "vel/core/toolkit_assert.h"
#include "vel/log/toolkit_log.h"
#include "vel/system/monitor_profile_helper.h"

#include <QFile>
#include <QSettings>

#include <FreeImage.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>

namespace vel {

std::atomic<bool> image_freeimage::ignore_non_d50_profile{false};
std::atomic<int> image_freeimage::non_d50_profile_fallback{0};

namespace {

// Names the source in messages: the file's path, or no path for bytes.
struct source_name
{
    const QString* path = nullptr;

    QString subject() const { return path ? *path : QStringLiteral("Image"); }
    QString object() const { return path ? *path : QStringLiteral("image"); }
};

QByteArray srgb_profile_bytes()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const QByteArray bytes = icc_profile_bytes(srgb);
    cmsCloseProfile(srgb);
    return bytes;
}

bool supported_depth(unsigned bpp)
{
    switch (bpp) {
    case 8: case 16: case 24: case 32: case 48: case 64: case 96: case 128:
        return true;
    default:
        return false;
    }
}

void drop_profile(image_freeimage& image)
{
    shared_color_transforms::release(image.transform);
    shared_color_transforms::release(image.transform_reverse);
    if (image.profile)
        cmsCloseProfile(static_cast<cmsHPROFILE>(image.profile));
    image.transform = image.transform_reverse = image.profile = nullptr;
}

// Handing a photo's pages back takes milliseconds the caller need not wait
// for: a large decode that has been converted is freed on a thread of its own.
void unload_meanwhile(FIBITMAP* dib)
{
    constexpr std::size_t large = std::size_t(16) << 20;
    if (std::size_t(FreeImage_GetPitch(dib)) * FreeImage_GetHeight(dib) >= large
        && image_thread_registry::run_detached([dib] { freeimage_pixel_memory::unload(dib); }))
        return;
    freeimage_pixel_memory::unload(dib);
}

void replace_bitmap(image_freeimage& image, FIBITMAP* bitmap)
{
    if (image.bitmap && image.bitmap != bitmap)
        freeimage_pixel_memory::unload(image.bitmap);
    image.bitmap = bitmap;
}

QByteArray profile_bytes_from_exif(const exif_tag_map& tags)
{
    const auto colour_space = tags.constFind(QStringLiteral("ColorSpace"));
    if (colour_space == tags.cend()) {
        qCInfo(image_log) << "EXIF profile detection failed or not available. Assuming sRGB";
        return srgb_profile_bytes();
    }
    if (*colour_space == QLatin1String("Uncalibrated")) {
        const auto interop = tags.constFind(QStringLiteral("InteropIndex"));
        if (interop != tags.cend() && interop->left(3) == QLatin1String("R03")) {
            qCInfo(image_log) << "AdobeRGB profile detected";
            const QByteArray bytes = adobe_rgb_profile_bytes();
            if (bytes.isEmpty()) {
                qCWarning(image_log) << "Couldn't load embedded AdobeRGB profile!";
                VEL_ASSERT(false);
            }
            return bytes;
        }
    } else if (*colour_space == QLatin1String("sRGB")) {
        qCInfo(image_log) << "sRGB profile detected";
        return srgb_profile_bytes();
    }
    qCInfo(image_log) << "Can't figure out color profile via EXIF! Assuming sRGB";
    return srgb_profile_bytes();
}

// The bytes of the profile the image gets: its own embedded one when that can
// be read, else the one its EXIF colour space names.
QByteArray settle_profile_bytes(FIBITMAP* dib, const exif_tag_map& tags, const source_name& source)
{
    const FIICCPROFILE* embedded = FreeImage_GetICCProfile(dib);
    if (embedded && embedded->data && embedded->size > 0) {
        QByteArray bytes(static_cast<const char*>(embedded->data), qsizetype(embedded->size));
        cmsHPROFILE opened = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        // The working formats are RGB: a CMYK or grey profile (kept by the
        // decoder after converting the pixels) would leave the image without
        // transforms and be saved with pixels it does not describe.
        if (opened && cmsGetColorSpace(opened) == cmsSigRgbData) {
            qCInfo(image_log).noquote() << source.subject() + " has embedded ICC profile. Description: " +
                                               monitor_profile_helper::get_profile_description(opened);
            cmsCloseProfile(opened);
            return bytes;
        }
        if (opened)
            cmsCloseProfile(opened);
        // A damaged profile would leave the image without transforms.
        qCInfo(image_log).noquote()
            << source.subject() + " has an unreadable or non-RGB embedded ICC profile. Trying EXIF... ";
    } else {
        qCInfo(image_log).noquote() << source.subject() + " has no embedded ICC profile. Trying EXIF... ";
    }
    const QByteArray bytes = profile_bytes_from_exif(tags);
    const bool icc_profile = !bytes.isEmpty();
    VEL_ASSERT(icc_profile);
    return bytes;
}

WORD to_16_bits(float v)
{
    if (!(v > 0.0f)) // also NaN
        return 0;
    if (v >= 1.0f)
        return 65535;
    return WORD(v * 65535.0f);
}

FIBITMAP* float_to_rgba16(FIBITMAP* dib)
{
    const unsigned w = FreeImage_GetWidth(dib);
    const unsigned h = FreeImage_GetHeight(dib);
    const bool has_alpha = FreeImage_GetImageType(dib) == FIT_RGBAF;
    FIBITMAP* out = FreeImage_AllocateT(FIT_RGBA16, int(w), int(h));
    if (!out)
        return nullptr;
    for (unsigned y = 0; y < h; ++y) {
        FIRGBA16* dst = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(out, int(y)));
        const BYTE* row = FreeImage_GetScanLine(dib, int(y));
        for (unsigned x = 0; x < w; ++x) {
            const float* src = reinterpret_cast<const float*>(row) + x * (has_alpha ? 4 : 3);
            dst[x].red = to_16_bits(src[0]);
            dst[x].green = to_16_bits(src[1]);
            dst[x].blue = to_16_bits(src[2]);
            dst[x].alpha = has_alpha ? to_16_bits(src[3]) : WORD(65535);
        }
    }
    return out;
}

// 32-bit BGRA with 8 bits a channel, or RGBA with 16; other types stay.
FIBITMAP* to_working_format(FIBITMAP* dib)
{
    switch (FreeImage_GetImageType(dib)) {
    case FIT_BITMAP:
        return FreeImage_GetBPP(dib) == 32 ? dib : FreeImage_ConvertTo32Bits(dib);
    case FIT_UINT16:
    case FIT_UINT32:
    case FIT_FLOAT:
    case FIT_DOUBLE: {
        FIBITMAP* standard = FreeImage_ConvertToStandardType(dib, TRUE);
        if (!standard)
            return nullptr;
        FIBITMAP* converted = FreeImage_ConvertTo32Bits(standard);
        FreeImage_Unload(standard);
        return converted;
    }
    case FIT_RGB16:
        return FreeImage_ConvertToRGBA16(dib);
    case FIT_RGBF:
    case FIT_RGBAF:
        return float_to_rgba16(dib);
    default:
        return dib;
    }
}

// Little CMS pixel format of the working bitmap; 0 when it has none.
cmsUInt32Number lcms_format(FIBITMAP* bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    if (type == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32)
        return TYPE_BGRA_8;
    if (type == FIT_RGBA16)
        return TYPE_RGBA_16; // FreeImage keeps 16-bit channels in R, G, B, A order
    return 0;
}

cmsHPROFILE non_d50_fallback_profile()
{
    switch (image_freeimage::non_d50_profile_fallback.load()) {
    case 1:
        qCInfo(image_log) << "Profile does NOT have a D50 illuminant. Converting to AdobeRGB.";
        return static_cast<cmsHPROFILE>(load_adobe_rgb_profile());
    case 0:
        qCInfo(image_log) << "Profile does NOT have a D50 illuminant. Converting to sRGB.";
        return cmsCreate_sRGBProfile();
    default:
        qCInfo(image_log) << "Profile does NOT have a D50 illuminant. ";
        qCWarning(image_log) << "Unknown fallback profile selected. Fallback to sRGB!!!";
        return cmsCreate_sRGBProfile();
    }
}

void convert_pixels(FIBITMAP* bitmap, cmsHPROFILE from, cmsHPROFILE to)
{
    const cmsUInt32Number format = lcms_format(bitmap);
    if (!format)
        return;
    cmsHTRANSFORM t = cmsCreateTransform(from, format, to, format, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    if (!t)
        return;
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        cmsDoTransform(t, row, row, cmsUInt32Number(width));
    }
    cmsDeleteTransform(t);
}

void convert_to_fallback_profile(image_freeimage& image)
{
    cmsHPROFILE fallback = non_d50_fallback_profile();
    if (!fallback)
        return;
    convert_pixels(image.bitmap, static_cast<cmsHPROFILE>(image.profile), fallback);
    image.set_icc_profile(static_cast<void*>(fallback));
    cmsCloseProfile(fallback);
}

// Everything after decoding: rows top-down, depth check, profile, working
// format, embedded profile and transforms. A quarter turn (orientation code 6
// or 8) of a 24-bit decode is done while widening; true when it was. A
// wide_upright decode is already top-down in the working format, and is
// turned into turn_target the same way.
bool finish_decoding(image_freeimage& image, FIBITMAP* dib, const exif_tag_map& tags, const source_name& source,
                     int orientation_code = 0, FIBITMAP* turn_target = nullptr, bool wide_upright = false)
{
    const bool rgb = !wide_upright && FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetBPP(dib) == 24;
    const bool turn = (orientation_code == 6 || orientation_code == 8) && (rgb || wide_upright);
    if (!turn && turn_target) {
        FreeImage_Unload(turn_target);
        turn_target = nullptr;
    }
    // A 24-bit decode is widened and set upright in one pass; others are flipped in place first.
    if (!rgb && !wide_upright)
        FreeImage_FlipVertical(dib);
    const unsigned bpp = FreeImage_GetBPP(dib);
    if (!supported_depth(bpp)) {
        qCWarning(image_log).noquote() << QStringLiteral("Can't load %1. Unsupported bits per pixel %2")
                                              .arg(source.object())
                                              .arg(bpp / 8 * 8);
        if (turn_target)
            FreeImage_Unload(turn_target);
        replace_bitmap(image, dib);
        drop_profile(image);
        return false;
    }
    QByteArray icc = settle_profile_bytes(dib, tags, source);
    FIBITMAP* working = turn ? widened_quarter_turn(dib, orientation_code == 8, turn_target)
        : rgb                ? widened_upright(dib)
                             : to_working_format(dib);
    if (working != dib)
        unload_meanwhile(dib);
    replace_bitmap(image, working);
    if (!working) {
        drop_profile(image);
        return false;
    }
    FIICCPROFILE embedded{0, DWORD(icc.size()), icc.data()};
    image.set_icc_profile(&embedded);
    if (!image_freeimage::ignore_non_d50_profile && image.profile && !image.profile_is_d50())
        convert_to_fallback_profile(image);
    // Widening gives every pixel alpha 255.
    image.decoded_opaque = rgb || wide_upright;
    return turn;
}

// Bytes from outside may name any format and any size in their header: only
// the formats the program takes from the network, and no decompression bombs.
bool refuse_outside_bytes(FREE_IMAGE_FORMAT fif, FreeImageIO& io, qbytearray_stream& stream)
{
    if (!is_accepted_outside_format(fif)) {
        qCWarning(image_log).noquote() << QStringLiteral("Refused image data: format %1 is not accepted")
                                              .arg(QLatin1String(FreeImage_GetFormatFromFIF(fif)));
        return true;
    }
    stream.position = 0;
    const QString refusal = announced_size_refusal(fif, io, stream, freeimage_load_flags(fif, false));
    if (refusal.isEmpty())
        return false;
    qCWarning(image_log).noquote() << "Refused image data: " + refusal;
    return true;
}

void decode_from_memory(image_freeimage& image, const QByteArray& data, const exif_tag_map& tags, bool from_outside,
                        const source_name& source)
{
    QByteArray bytes = data;
    qbytearray_stream stream{&bytes, 0};
    FreeImageIO io{};
    setQByteArrayIO(&io, false);
    const FREE_IMAGE_FORMAT fif = bytes.isEmpty() ? FIF_UNKNOWN : FreeImage_GetFileTypeFromHandle(&io, &stream, 0);
    if (fif == FIF_UNKNOWN || (from_outside && refuse_outside_bytes(fif, io, stream))) {
        image = image_freeimage();
        return;
    }
    replace_bitmap(image, nullptr);
    stream.position = 0;
    FIBITMAP* dib = FreeImage_LoadFromHandle(fif, &io, &stream, freeimage_load_flags(fif, false));
    if (!dib)
        return;
    finish_decoding(image, dib, tags, source);
}

} // namespace

image_freeimage::image_freeimage(const QString& path, bool, const exif_tag_map& tags) : image_freeimage()
{
    load(path, tags, false);
}

void image_freeimage::load(QString path, const exif_tag_map& tags, bool raw_preview)
{
    *this = image_freeimage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const source_name source{&path};
    if (path.startsWith(QLatin1Char(':'))) {
        // FreeImage cannot open Qt resources by name.
        decode_from_memory(*this, file.readAll(), tags, false, source);
        return;
    }
    file.close();
    finish_load(decode_file(path, raw_preview, 0), path, tags, 0);
}

namespace {

FIBITMAP* decode_file_as(FREE_IMAGE_FORMAT fif, const QString& path, bool raw_preview, int size_hint)
{
    // Names are passed as the file system's bytes, without normalising them.
    const QByteArray name = QFile::encodeName(path);
    // A small file may announce a huge picture, just like bytes from outside.
    const QString refusal = file_size_refusal(fif, path, freeimage_load_flags(fif, raw_preview));
    if (!refusal.isEmpty()) {
        qCWarning(image_log).noquote() << "Refused to decode " + path + ": " + refusal;
        return nullptr;
    }
    const int hint = fif == FIF_JPEG && size_hint > 0 ? std::min(size_hint, 0xFFFF) << 16 : 0;
    return FreeImage_Load(fif, name.constData(), freeimage_load_flags(fif, raw_preview) | hint);
}

} // namespace

FIBITMAP* image_freeimage::decode_file(const QString& path, bool raw_preview, int size_hint)
{
    if (!QFile(path).open(QIODevice::ReadOnly))
        return nullptr;
    const auto by_name = FREE_IMAGE_FORMAT(freeimage_format_from_file_name(path));
    if (by_name != FIF_UNKNOWN)
        if (FIBITMAP* decoded = decode_file_as(by_name, path, raw_preview, size_hint))
            return decoded;
    // A picture under another format's name (a PNG saved as ".jpg") is read by what it holds.
    const auto by_content = FREE_IMAGE_FORMAT(freeimage_format_from_content(path));
    if (by_content == FIF_UNKNOWN || by_content == by_name)
        return nullptr;
    qCInfo(image_log).noquote() << QStringLiteral("%1 holds %2 data: decoded as such")
                                       .arg(path, QLatin1String(FreeImage_GetFormatFromFIF(by_content)));
    return decode_file_as(by_content, path, raw_preview, size_hint);
}

FIBITMAP* image_freeimage::decode_file_wide(const QString& path, bool& wide_upright)
{
    wide_upright = false;
    // What the wide decode leaves, and a refusal with its message, go FreeImage's way.
    const bool wide_jpeg = freeimage_format_from_file_name(path) == FIF_JPEG && QFile(path).open(QIODevice::ReadOnly)
        && file_size_refusal(FIF_JPEG, path, freeimage_load_flags(FIF_JPEG, false)).isEmpty();
    if (FIBITMAP* wide = wide_jpeg ? decode_jpeg_wide(path) : nullptr) {
        wide_upright = true;
        return wide;
    }
    return decode_file(path, false, 0);
}

FIBITMAP* image_freeimage::decode_bytes_as_file(const QByteArray& data, const QString& path)
{
    const auto fif = FREE_IMAGE_FORMAT(freeimage_format_from_file_name(path));
    if (fif == FIF_UNKNOWN || data.isEmpty())
        return nullptr;
    QByteArray bytes = data;
    qbytearray_stream stream{&bytes, 0};
    FreeImageIO io{};
    setQByteArrayIO(&io, false);
    const int flags = freeimage_load_flags(fif, false);
    const QString refusal = announced_size_refusal(fif, io, stream, flags);
    if (!refusal.isEmpty()) {
        qCWarning(image_log).noquote() << "Refused to decode the bytes of " + path + ": " + refusal;
        return nullptr;
    }
    stream.position = 0;
    return FreeImage_LoadFromHandle(fif, &io, &stream, flags);
}

FIBITMAP* image_freeimage::allocate_turn_target(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (freeimage_format_from_file_name(path) != FIF_JPEG || !QFile(path).open(QIODevice::ReadOnly))
        return nullptr;
    FIBITMAP* header =
        FreeImage_Load(FIF_JPEG, name.constData(), FIF_LOAD_NOPIXELS | freeimage_load_flags(FIF_JPEG, false));
    if (!header)
        return nullptr;
    // Only what the decode will be allowed to make, and only for the 24-bit decodes that are turned while widening.
    const bool turned_while_widening = header_size_refusal(header).isEmpty()
        && FreeImage_GetImageType(header) == FIT_BITMAP && FreeImage_GetBPP(header) == 24;
    const int w = int(FreeImage_GetWidth(header));
    const int h = int(FreeImage_GetHeight(header));
    FreeImage_Unload(header);
    return turned_while_widening ? FreeImage_AllocateT(FIT_BITMAP, h, w, 32) : nullptr;
}

bool image_freeimage::finish_load(FIBITMAP* decoded, const QString& path, const exif_tag_map& tags,
                                  int orientation_code, FIBITMAP* turn_target, bool wide_upright)
{
    *this = image_freeimage();
    if (!decoded) {
        if (turn_target)
            FreeImage_Unload(turn_target);
        return false;
    }
    return finish_decoding(*this, decoded, tags, source_name{&path}, orientation_code, turn_target, wide_upright);
}

void image_freeimage::loadFromData(const QByteArray& data, const exif_tag_map& tags)
{
    decode_from_memory(*this, data, tags, true, source_name{});
}

bool image_freeimage::profile_is_d50() const
{
    if (!profile || !bitmap)
        return false;
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap);
    // The header's illuminant: X, Y, Z as big-endian s15.16 at bytes 68 to 79.
    if (!icc || !icc->data || icc->size < 80)
        return false;
    const auto* header = static_cast<const unsigned char*>(icc->data);
    auto read_s15_16 = [header](int offset) {
        const uint32_t v = (uint32_t(header[offset]) << 24) | (uint32_t(header[offset + 1]) << 16)
            | (uint32_t(header[offset + 2]) << 8) | uint32_t(header[offset + 3]);
        return int32_t(v);
    };
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    auto encode = [](double v) { return int32_t(std::floor(v * 65536.0 + 0.5)); };
    return read_s15_16(68) == encode(d50->X) && read_s15_16(72) == encode(d50->Y)
        && read_s15_16(76) == encode(d50->Z);
}

} // namespace vel
