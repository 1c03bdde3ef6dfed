#pragma once

#include "exif_tag_map.h"
#include "image_access.h"
#include "image_unified.h"
#include "pixel.h"
#include "pixel_argb.h"

#include <QByteArray>
#include <QString>

#include <atomic>

struct FIBITMAP;
struct FIICCPROFILE;

namespace vel {

enum class save_libraries : int;

// Pixels in a FreeImage bitmap stored top-down (scan line 0 is the top row),
// with the image's colour profile embedded in the bitmap and Little CMS
// transforms from that profile to sRGB. All four handles are owned.
class image_freeimage
{
public:
    // One-time FreeImage and Little CMS set-up; every constructor runs it first.
    static void init();

    image_freeimage();
    image_freeimage(int w, int h, bool unused);
    image_freeimage(int w, int h, pixel_argb v);
    image_freeimage(int w, int h, pixel<1, unsigned char> v);
    image_freeimage(const image_freeimage& other);
    image_freeimage(image_freeimage&& other) noexcept;
    image_freeimage& operator=(const image_freeimage& other);
    image_freeimage& operator=(image_freeimage&& other) noexcept;
    ~image_freeimage();

    int width() const;
    int height() const;
    int bytes_per_pixel() const;
    int bytes_per_line() const;
    int number_of_bitplanes() const;
    unsigned char* data_row(int y) const;
    unsigned char* data_ptr() const;
    explicit operator bool() const;
    void* get_icc_profile_transform() const;

    // 32-bit pixel access; asserts a 4-byte pixel size.
    pixel_argb& get(int x, int y) const;

    void set_icc_profile(FIICCPROFILE* p);
    void set_icc_profile(void* lcms_profile);
    void copy_impl_details(const image_freeimage& other);
    void create_transform(void* from, void* to, unsigned flags);
    void create_transform(void* to);
    void convert_to_32_bits();
    void set_bytes_per_pixel(int n);
    image_unified<image_crossbreed> to_crossbreed() const;

    void flip_horizontal();
    void flip_vertical();
    void rotate_90();
    void rotate_270();

    image_access_argb32 to_image_access_argb32();

    // ---- loading and saving: owned by image_freeimage_load.cpp / image_freeimage_save.cpp ----
    // Loads the file at path (see load); the bool has no effect.
    image_freeimage(const QString& path, bool unused, const exif_tag_map& tags);

    // Decodes the file and settles its colour profile (embedded, else from the
    // EXIF colour space in tags, else sRGB); empty on failure, and empty when
    // its header announces more pixels or bytes than the decoding limits allow.
    void load(QString path, const exif_tag_map& tags, bool raw_preview);
    // Bytes from outside: only JPEG, PNG, WebP and TIFF, and only within the
    // pixel cap of the setting image_decode_max_megapixels_key and the byte
    // budget that follows from it.
    void loadFromData(const QByteArray& data, const exif_tag_map& tags);
    bool profile_is_d50() const;

    // load() in two halves, so that the tags can be read meanwhile. The first
    // decodes the file on any thread and touches no image (null on failure);
    // size_hint > 0 lets a JPEG decode shrunk by 2, 4 or 8 while its larger
    // side stays at least that. The second takes the decoded bitmap over and
    // does the rest of load(); with orientation code 6 or 8 it turns a 24-bit
    // decode while widening it, and then returns true. It takes turn_target
    // over (null: none), a bitmap from allocate_turn_target() to turn into.
    static FIBITMAP* decode_file(const QString& path, bool raw_preview, int size_hint);
    // decode_file() of a full-size load: a colour JPEG comes straight in 32 bits with rows
    // top-down (wide_upright set, for finish_load), other files as decode_file() gives them.
    static FIBITMAP* decode_file_wide(const QString& path, bool& wide_upright);
    // decode_file() of a file at path that holds these bytes (its format by its name); for bytes
    // that are about to be written there.
    static FIBITMAP* decode_bytes_as_file(const QByteArray& bytes, const QString& path);
    bool finish_load(FIBITMAP* decoded, const QString& path, const exif_tag_map& tags, int orientation_code,
                     FIBITMAP* turn_target = nullptr, bool wide_upright = false);
    // The bitmap a quarter turn of the full decode of this JPEG goes into,
    // made while the decode runs elsewhere (FreeImage clears a new bitmap on
    // one thread); null when the decode will not be turned while widening.
    static FIBITMAP* allocate_turn_target(const QString& path);

    // Writes the pixels only, through a temporary file renamed over path.
    bool save(const QString& path, int quality, save_libraries library, const QString& format) const;

    // Steer the conversion of profiles without a D50 illuminant on load.
    // Atomic: the settings change them while loader threads read them.
    static std::atomic<bool> ignore_non_d50_profile;
    static std::atomic<int> non_d50_profile_fallback; // 0 sRGB, 1 Adobe RGB

    static constexpr const char* image_decode_max_megapixels_key = "image_decode_max_megapixels";
    static constexpr double default_decode_max_megapixels = 200.0;
    // ---- end of loading and saving ----

    FIBITMAP* bitmap = nullptr;
    void* transform = nullptr;
    void* transform_reverse = nullptr;
    void* profile = nullptr;
    // Set by a load whose decode has no alpha (a JPEG, any 24-bit picture): no pixel is
    // transparent. Copies keep it; what changes pixels later does not clear it.
    bool decoded_opaque = false;

private:
    // The pixel format of transforms built from the profile to sRGB; 0 when
    // the transforms are others (a display's) or none.
    unsigned srgb_transform_format = 0;

    void release_transforms();
    void release_all();
    void copy_embedded_profile_to(FIBITMAP* target) const;
    bool share_transforms_of(const image_freeimage& other, const FIICCPROFILE* theirs);
    void replace_bitmap(FIBITMAP* replacement, bool carry_profile);
    void rebuild_transforms_to_srgb();
    template<bool Clockwise>
    void rotate_quarter();
};

} // namespace vel
