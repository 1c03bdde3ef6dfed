// A local image file, decoded by its name's suffix: the first byte picks the suffix.
#include "fuzz_support.h"

#include "vel/image/image_freeimage.h"

// Writes all but the first byte to a file and loads it by path, so the suffix reaches the loader
// along with the bytes; a picture that decodes must keep to the pixel cap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    bl::fuzz::use_pixel_cap();
    if (size < 1)
        return 0;
    static const char* const suffixes[] = {"png", "jpg", "tif", "webp", "bmp", "gif", "psd", "tga", "hdr",
                                           "exr", "ico", "ppm", "pcx", "jp2", "dng", "sgi", "dds", "iff",
                                           "mng", "j2k", "pct", "koa", "wbmp", "xbm", "lbm"};
    // The modulo keeps every byte value inside the 25 entries: 27 gives index 2, "tif". Reordering
    // the table changes what saved inputs mean.
    const char* suffix = suffixes[data[0] % (sizeof suffixes / sizeof *suffixes)];
    const QString path = bl::fuzz::write_file(bl::fuzz::fresh_folder(), QStringLiteral("input.") + suffix,
                                              bl::fuzz::bytes_of(data + 1, size - 1));
    vel::image_freeimage image;
    image.load(path, {}, false);
    if (image)
        bl::fuzz::check_pixel_cap(image.width(), image.height());
    return 0;
}
