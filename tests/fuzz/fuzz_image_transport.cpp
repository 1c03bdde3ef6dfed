// Image bytes the relay sends back: format detection, the guarded decode and
// the JPEG encoding of what was decoded.
#include "fuzz_support.h"

#include "ai/image_transport.h"
#include "vel/image/image_freeimage.h"

#include <FreeImage.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    bl::fuzz::use_pixel_cap();

    namespace transport = vel::api_proxy::image_transport;
    const QByteArray bytes = bl::fuzz::bytes_of(data, size);
    const transport::detected_format format = transport::detect_format(bytes);
    FIBITMAP* bitmap = transport::load_bitmap(bytes, format);
    if (!bitmap)
        return 0;
    const qint64 pixels = qint64(FreeImage_GetWidth(bitmap)) * FreeImage_GetHeight(bitmap);
    bl::fuzz::check_pixel_cap(FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap));
    // Small pictures only: encoding is the slow half and has no input of its own.
    if (pixels <= 256 * 256)
        transport::encode_jpeg(bitmap, true);
    FreeImage_Unload(bitmap);
    return 0;
}
