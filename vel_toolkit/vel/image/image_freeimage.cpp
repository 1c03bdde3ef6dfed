/*
 * Owns a FreeImage bitmap together with its colour profile and the transforms between that profile
 * and sRGB. The profile is held twice, embedded in the bitmap and as an open Little CMS handle,
 * and setting a profile updates both. Transforms are shared between images through
 * shared_color_transforms and are made for one pixel format, so a change of depth has to be
 * followed by a rebuild. Copies take over existing transforms where the formats agree, and
 * otherwise make them from the profile.
 */
#include "image_freeimage.h"
#include "vel/log/toolkit_log.h"

#include "freeimage_library_init.h"
#include "freeimage_pixel_memory.h"
#include "icc_profile_bytes.h"
#include "image_unified_crossbreed.h"
#include "shared_color_transforms.h"
#include "vel/core/timer.h"
#include "vel/core/toolkit_assert.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <QByteArray>

#include <cstring>

namespace vel {

namespace {

FIBITMAP* allocate_32(int w, int h)
{
    return FreeImage_Allocate(w, h, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
}

bool has_profile_data(const FIICCPROFILE* p)
{
    // FreeImage hands out a profile record even for a bitmap without a profile, so the pointer
    // alone proves nothing.
    return p && p->data && p->size > 0;
}

QByteArray embedded_profile_bytes(FIBITMAP* bitmap)
{
    if (!bitmap)
        return {};
    const FIICCPROFILE* p = FreeImage_GetICCProfile(bitmap);
    if (!has_profile_data(p))
        return {};
    // A deep copy, which stays valid after the bitmap is unloaded or its profile replaced.
    return QByteArray(static_cast<const char*>(p->data), qsizetype(p->size));
}

void* open_profile(const QByteArray& bytes)
{
    // Null when the bytes are no valid profile. Little CMS copies the block, so bytes need not
    // outlive the handle; the caller has to close it.
    return cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

void embed(FIBITMAP* bitmap, QByteArray bytes)
{
    if (bitmap)
        FreeImage_CreateICCProfile(bitmap, bytes.data(), long(bytes.size()));
}

// FreeImage keeps 8-bit pixels as B, G, R, A and 16-bit ones as R, G, B, A.
unsigned transform_format(FIBITMAP* bitmap)
{
    return bitmap && FreeImage_GetBPP(bitmap) > 32 ? TYPE_RGBA_16 : TYPE_BGRA_8;
}

// Same pixel layout: rows of one bitmap can be copied into the other.
bool same_layout(FIBITMAP* a, FIBITMAP* b)
{
    // Both bitmaps must exist. At 8 bits and below the colour type must agree as well, since the
    // same byte may be a grey value in one bitmap and a palette index in the other.
    if (!(FreeImage_GetBPP(a) == FreeImage_GetBPP(b) && FreeImage_GetWidth(a) == FreeImage_GetWidth(b)
          && FreeImage_GetHeight(a) == FreeImage_GetHeight(b) && FreeImage_GetImageType(a) == FreeImage_GetImageType(b)
          && FreeImage_GetRedMask(a) == FreeImage_GetRedMask(b) && FreeImage_GetGreenMask(a) == FreeImage_GetGreenMask(b)
          && FreeImage_GetBlueMask(a) == FreeImage_GetBlueMask(b)))
        return false;
    // The colour type of deeper pixels says whether any pixel is translucent,
    // which FreeImage finds out by reading every one: no matter of layout.
    return FreeImage_GetBPP(a) > 8 || FreeImage_GetColorType(a) == FreeImage_GetColorType(b);
}

} // namespace

void image_freeimage::init()
{
    // Created once, on the first call. The constructors call init() before touching FreeImage; the
    // move constructor can do without, as its source has already done so.
    static freeimage_library_init library;
}

image_freeimage::image_freeimage()
{
    init();
}

image_freeimage::image_freeimage(int w, int h, bool)
{
    init();
    bitmap = allocate_32(w, h);
}

image_freeimage::image_freeimage(int w, int h, pixel_argb v)
{
    init();
    bitmap = allocate_32(w, h);
    // A failed allocation leaves the image empty; the loop condition then skips the fill.
    for (int y = 0; bitmap && y < h; ++y) {
        auto* row = reinterpret_cast<pixel_argb*>(data_row(y));
        std::fill(row, row + w, v);
    }
}

image_freeimage::image_freeimage(int w, int h, pixel<1, unsigned char> v)
{
    init();
    bitmap = FreeImage_Allocate(w, h, 8);
    for (int y = 0; bitmap && y < h; ++y)
        std::memset(data_row(y), v[0], std::size_t(w));
}

image_freeimage::image_freeimage(const image_freeimage& other)
{
    init();
    if (!other.bitmap)
        return;
    bitmap = freeimage_pixel_memory::clone(other.bitmap);
    decoded_opaque = other.decoded_opaque;
    // Read from the clone, so the handle describes what this bitmap really carries. Without an
    // embedded profile the copy has no transforms, whereas assignment gives it an sRGB profile.
    const QByteArray bytes = embedded_profile_bytes(bitmap);
    if (bytes.isEmpty())
        return;
    profile = open_profile(bytes);
    rebuild_transforms_to_srgb();
}

image_freeimage::image_freeimage(image_freeimage&& other) noexcept
    : bitmap(other.bitmap), transform(other.transform), transform_reverse(other.transform_reverse),
      profile(other.profile), decoded_opaque(other.decoded_opaque), srgb_transform_format(other.srgb_transform_format)
{
    // The source must forget its handles, or its destructor would release them a second time.
    other.bitmap = nullptr;
    other.transform = other.transform_reverse = other.profile = nullptr;
    other.srgb_transform_format = 0;
}

image_freeimage& image_freeimage::operator=(const image_freeimage& other)
{
    if (this == &other)
        return *this;
    // With the same layout the pixels go into the existing bitmap, which saves an allocation and
    // keeps its address.
    if (!bitmap || !other.bitmap || !same_layout(bitmap, other.bitmap)) {
        timer t("image_freeimage::operator=", false, 0, timer::hierarchy_mode_default(), true);
        if (bitmap)
            freeimage_pixel_memory::unload(bitmap);
        bitmap = freeimage_pixel_memory::clone(other.bitmap);
        t.add_step("clone", other.width() * other.height() * other.bytes_per_pixel());
    } else {
        freeimage_pixel_memory::copy_pixels(other.bitmap, bitmap);
    }
    // Needed on both paths: a reused bitmap still carries its former profile.
    copy_impl_details(other);
    decoded_opaque = other.decoded_opaque;
    return *this;
}

image_freeimage& image_freeimage::operator=(image_freeimage&& other) noexcept
{
    if (this == &other)
        return *this;
    // Everything is null after this, so the swaps leave the source without bitmap, profile or
    // transforms.
    release_all();
    std::swap(bitmap, other.bitmap);
    std::swap(transform, other.transform);
    std::swap(transform_reverse, other.transform_reverse);
    std::swap(profile, other.profile);
    std::swap(srgb_transform_format, other.srgb_transform_format);
    std::swap(decoded_opaque, other.decoded_opaque);
    return *this;
}

image_freeimage::~image_freeimage()
{
    release_all();
}

void image_freeimage::release_transforms()
{
    // Gives up this image's share only; other images may be using the same transform.
    shared_color_transforms::release(transform);
    shared_color_transforms::release(transform_reverse);
    transform = transform_reverse = nullptr;
    srgb_transform_format = 0;
}

void image_freeimage::release_all()
{
    release_transforms();
    if (profile)
        cmsCloseProfile(profile);
    profile = nullptr;
    if (bitmap)
        freeimage_pixel_memory::unload(bitmap);
    bitmap = nullptr;
}

int image_freeimage::width() const
{
    return bitmap ? int(FreeImage_GetWidth(bitmap)) : 0;
}

int image_freeimage::height() const
{
    return bitmap ? int(FreeImage_GetHeight(bitmap)) : 0;
}

int image_freeimage::bytes_per_pixel() const
{
    // Whole bytes only: bitmaps of 1 or 4 bits give 0.
    return bitmap ? int(FreeImage_GetBPP(bitmap)) / 8 : 0;
}

int image_freeimage::bytes_per_line() const
{
    // Includes the padding to 4 bytes: 5 pixels of 24 bits take 15 bytes, and the pitch is 16.
    return bitmap ? int(FreeImage_GetPitch(bitmap)) : 0;
}

int image_freeimage::number_of_bitplanes() const
{
    return bitmap ? int(FreeImage_GetInfoHeader(bitmap)->biPlanes) : 0;
}

unsigned char* image_freeimage::data_row(int y) const
{
    // FreeImage counts rows from the bottom of the picture, so row 0 is the lowest one. The row is
    // not checked against the height.
    return bitmap ? FreeImage_GetScanLine(bitmap, y) : nullptr;
}

unsigned char* image_freeimage::data_ptr() const
{
    return data_row(0);
}

image_freeimage::operator bool() const
{
    return bitmap && FreeImage_GetBPP(bitmap) >= 8;
}

void* image_freeimage::get_icc_profile_transform() const
{
    return transform;
}

pixel_argb& image_freeimage::get(int x, int y) const
{
    // The cast below is right for 32-bit pixels only; x and y are not checked.
    toolkit_assert(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bpp_==4");
    return reinterpret_cast<pixel_argb*>(data_row(y))[x];
}

void image_freeimage::set_icc_profile(FIICCPROFILE* p)
{
    if (!has_profile_data(p)) {
        if (bitmap)
            FreeImage_DestroyICCProfile(bitmap);
        if (profile)
            cmsCloseProfile(profile);
        profile = nullptr;
        return;
    }
    // p may be this bitmap's own profile, which embedding frees first.
    const QByteArray bytes(static_cast<const char*>(p->data), qsizetype(p->size));
    embed(bitmap, bytes);
    if (profile)
        cmsCloseProfile(profile);
    profile = open_profile(bytes);
    rebuild_transforms_to_srgb();
}

void image_freeimage::set_icc_profile(void* lcms_profile)
{
    // Serialised before the old handle is closed, so the image's own profile may be passed in. The
    // handle given stays the caller's to close.
    const QByteArray bytes = icc_profile_bytes(lcms_profile);
    if (profile)
        cmsCloseProfile(profile);
    profile = nullptr;
    if (bytes.isEmpty()) {
        if (bitmap)
            FreeImage_DestroyICCProfile(bitmap);
        return;
    }
    profile = open_profile(bytes);
    embed(bitmap, bytes);
    rebuild_transforms_to_srgb();
}

void image_freeimage::copy_impl_details(const image_freeimage& other)
{
    FIICCPROFILE* theirs = other.bitmap ? FreeImage_GetICCProfile(other.bitmap) : nullptr;
    if (has_profile_data(theirs)) {
        // The image's own details cannot be shared with itself, so that case rebuilds them, as
        // does a source whose transforms do not fit.
        if (&other == this || !share_transforms_of(other, theirs))
            set_icc_profile(theirs);
        return;
    }
    // A source without a profile gives this image an sRGB one, embedded and with transforms like
    // any other.
    void* srgb = cmsCreate_sRGBProfile();
    set_icc_profile(srgb);
    cmsCloseProfile(srgb);
}

// Every scaled result and copy of a picture takes over its profile: the
// transforms already made for it serve as they are, without serialising and
// comparing the profiles again.
bool image_freeimage::share_transforms_of(const image_freeimage& other, const FIICCPROFILE* theirs)
{
    // A source whose transforms lead elsewhere than sRGB has format 0, which matches no bitmap.
    // Formats also differ when a 64-bit picture is copied into a 32-bit one; set_icc_profile then
    // makes new transforms.
    if (!bitmap || other.srgb_transform_format != transform_format(bitmap) || !other.profile || !other.transform
        || !other.transform_reverse)
        return false;
    // Taken before this image's own transforms are released: both images may hold the same ones,
    // and releasing first could drop the last share.
    void* forward = shared_color_transforms::retain(other.transform);
    void* reverse = shared_color_transforms::retain(other.transform_reverse);
    if (!forward || !reverse) {
        shared_color_transforms::release(forward);
        shared_color_transforms::release(reverse);
        return false;
    }
    FreeImage_CreateICCProfile(bitmap, theirs->data, long(theirs->size));
    if (profile)
        cmsCloseProfile(profile);
    profile = cmsOpenProfileFromMem(theirs->data, cmsUInt32Number(theirs->size));
    release_transforms();
    transform = forward;
    transform_reverse = reverse;
    srgb_transform_format = other.srgb_transform_format;
    return true;
}

void image_freeimage::create_transform(void* from, void* to, unsigned flags)
{
    // Comes first, so a missing profile or a failure leaves no outdated transform behind. It also
    // clears srgb_transform_format, which only rebuild_transforms_to_srgb() sets again.
    release_transforms();
    if (!from) {
        qCDebug(transform_log) << "create_transform from_profile is nullptr. Can't create transform!";
        return;
    }
    if (!to) {
        qCDebug(transform_log) << "create_transform to_profile is nullptr. Can't create transform!";
        return;
    }
    // The format comes from the current bitmap, so a new bitmap must be in place before this call.
    const cmsUInt32Number format = transform_format(bitmap);
    transform = shared_color_transforms::acquire(from, to, format, flags);
    if (!transform)
        qCWarning(transform_log) << "create_transform failed to create icc_profile_transform!";
    transform_reverse = shared_color_transforms::acquire(to, from, format, flags);
    if (!transform_reverse)
        qCWarning(transform_log) << "create_transform failed to create icc_profile_transform_reverse!";
}

void image_freeimage::create_transform(void* to)
{
    create_transform(profile, to, 0);
}

void image_freeimage::rebuild_transforms_to_srgb()
{
    if (!profile) {
        release_transforms();
        return;
    }
    void* srgb = cmsCreate_sRGBProfile();
    create_transform(profile, srgb, 0);
    cmsCloseProfile(srgb);
    // Marked as shareable only when both directions exist.
    if (transform && transform_reverse)
        srgb_transform_format = transform_format(bitmap);
}

void image_freeimage::copy_embedded_profile_to(FIBITMAP* target) const
{
    const QByteArray bytes = embedded_profile_bytes(bitmap);
    if (target && !bytes.isEmpty())
        embed(target, bytes);
}

void image_freeimage::replace_bitmap(FIBITMAP* replacement, bool carry_profile)
{
    // Must happen before the old bitmap is unloaded, because the profile is read from it. The
    // image owns the replacement from here on, and the transforms are left to the caller.
    if (carry_profile)
        copy_embedded_profile_to(replacement);
    if (bitmap)
        freeimage_pixel_memory::unload(bitmap);
    bitmap = replacement;
}

void image_freeimage::convert_to_32_bits()
{
    // A bitmap that already has 32 bits keeps its address and its transforms.
    if (!bitmap || FreeImage_GetBPP(bitmap) == 32)
        return;
    replace_bitmap(FreeImage_ConvertTo32Bits(bitmap), true);
    rebuild_transforms_to_srgb();
}

void image_freeimage::set_bytes_per_pixel(int n)
{
    if (!bitmap)
        return;
    FIBITMAP* converted = nullptr;
    // n counts bytes for the whole pixel: 6 is three channels of 16 bits, 8 is four. Other counts,
    // such as 5, leave the image as it was.
    switch (n) {
    case 1: converted = FreeImage_ConvertTo8Bits(bitmap); break;
    case 2: converted = FreeImage_ConvertToUINT16(bitmap); break;
    case 3: converted = FreeImage_ConvertTo24Bits(bitmap); break;
    case 4: converted = FreeImage_ConvertTo32Bits(bitmap); break;
    case 6: converted = FreeImage_ConvertToRGB16(bitmap); break;
    case 8: converted = FreeImage_ConvertToRGBA16(bitmap); break;
    default: return;
    }
    // The transforms' pixel format follows the depth, so they are rebuilt.
    replace_bitmap(converted, true);
    rebuild_transforms_to_srgb();
}

image_unified<image_crossbreed> image_freeimage::to_crossbreed() const
{
    const int w = width();
    const int h = height();
    image_unified<image_crossbreed> result(w, h, false);
    if (!bitmap || result.isNull() || w <= 0 || h <= 0)
        return result;
    const image_freeimage* source = this;
    // Holds the temporary 32-bit bitmap and frees it on return; this image keeps its own depth.
    image_freeimage converted;
    if (FreeImage_GetBPP(bitmap) != 32) {
        converted.bitmap = FreeImage_ConvertTo32Bits(bitmap);
        if (!converted.bitmap)
            return result;
        source = &converted;
    }
    const std::size_t row_bytes = std::size_t(w) * 4;
    // Rows keep their index, without a flip, and the pixel values are copied with no colour
    // transform applied.
    for (int y = 0; y < h; ++y)
        std::memcpy(result.scanLine(y), source->data_row(y), row_bytes);
    return result;
}

image_access_argb32 image_freeimage::to_image_access_argb32()
{
    if (width() == 0 || height() == 0)
        return {nullptr, 0, 0, 0};
    toolkit_assert(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
    // A view without ownership: it points into the bitmap and must not be used after that is
    // replaced or unloaded.
    return {reinterpret_cast<pixel_argb*>(data_row(0)), width() * bytes_per_pixel() / 4, height(), 0};
}

} // namespace vel
