#include "jpeg_wide_decode.h"

#include "freeimage_pixel_memory.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <FreeImage.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <iterator>
#include <system_error>

#include <jpeglib.h>

namespace vel {

namespace {

struct decode_errors
{
    jpeg_error_mgr manager; // first, so that the library's pointer to it is one to this
    std::jmp_buf escape;
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<decode_errors*>(info->err)->escape, 1);
}

// A warning means damaged data the library papers over: FreeImage's decode
// reports it and decides.
void on_message(j_common_ptr info, int level)
{
    if (level < 0)
        leave(info);
}

void silent(j_common_ptr) {}

bool colour_of_8_bits(const jpeg_decompress_struct& info, int w, int h)
{
    return info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)
        && info.data_precision == 8 && int(info.image_width) == w && int(info.image_height) == h;
}

void read_rows(jpeg_decompress_struct& info, FIBITMAP* wide)
{
    JSAMPROW rows[8];
    const int h = int(info.output_height);
    while (int(info.output_scanline) < h) {
        const int first = int(info.output_scanline);
        const int n = std::min(int(std::size(rows)), h - first);
        for (int i = 0; i < n; ++i)
            rows[i] = FreeImage_GetScanLine(wide, first + i);
        jpeg_read_scanlines(&info, rows, JDIMENSION(n));
    }
}

// The pixels of a w x h colour JPEG into wide, as FreeImage's accurate decode
// computes them; false when the file is another kind, or the library stops or warns.
bool decode_pixels(std::FILE* file, int w, int h, FIBITMAP* wide)
{
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    decode_errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leave;
    errors.manager.emit_message = on_message;
    errors.manager.output_message = silent;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!colour_of_8_bits(info, w, h)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.dct_method = JDCT_ISLOW;
    info.out_color_space = JCS_EXT_BGRA; // the working layout, alpha 255
    jpeg_start_decompress(&info);
    read_rows(info, wide);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

FIBITMAP* decode_jpeg_wide(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // FreeImage's reading of the header gives what its full decode carries besides the pixels.
    FIBITMAP* header = FreeImage_Load(FIF_JPEG, name.constData(), FIF_LOAD_NOPIXELS | JPEG_ACCURATE);
    if (!header)
        return nullptr;
    const int w = int(FreeImage_GetWidth(header));
    const int h = int(FreeImage_GetHeight(header));
    FIBITMAP* wide = FreeImage_GetImageType(header) == FIT_BITMAP && FreeImage_GetBPP(header) == 24
        ? freeimage_pixel_memory::allocate_uncleared(w, h)
        : nullptr;
    std::FILE* file = wide ? std::fopen(name.constData(), "rb") : nullptr;
    // New pages cost the decode about as much as the pixels: another thread maps them ahead of it.
    std::future<void> mapped;
    constexpr std::int64_t worth_a_thread = std::int64_t(8) << 20;
    if (file && std::int64_t(w) * h * 4 >= worth_a_thread) {
        try {
            mapped = std::async(std::launch::async, [wide] { freeimage_pixel_memory::map_pages(wide); });
        } catch (const std::system_error&) {
        }
    }
    const bool decoded = file && decode_pixels(file, w, h, wide);
    if (mapped.valid())
        mapped.wait();
    if (file)
        std::fclose(file);
    if (!decoded) {
        freeimage_pixel_memory::unload(wide);
        FreeImage_Unload(header);
        return nullptr;
    }
    FreeImage_CloneMetadata(wide, header);
    FreeImage_SetDotsPerMeterX(wide, FreeImage_GetDotsPerMeterX(header));
    FreeImage_SetDotsPerMeterY(wide, FreeImage_GetDotsPerMeterY(header));
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(header);
    if (icc && icc->data && icc->size > 0)
        FreeImage_CreateICCProfile(wide, icc->data, long(icc->size));
    FreeImage_Unload(header);
    return wide;
}

} // namespace vel
