// Image bytes from outside (relay, connector, clipboard, drops) through the loader.
// BL_FUZZ_MAX_MEGAPIXELS sets the pixel cap (default 16, so decodes stay quick).
#include "fuzz_support.h"

#include "vel/image/image_decode_guard.h"
#include "vel/image/image_freeimage.h"

#include <QSettings>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    static const bool configured = [] {
        const double cap = qEnvironmentVariableIsSet("BL_FUZZ_MAX_MEGAPIXELS")
            ? qEnvironmentVariable("BL_FUZZ_MAX_MEGAPIXELS").toDouble()
            : 16.0;
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, cap);
        return true;
    }();
    (void)configured;

    vel::image_freeimage image;
    image.loadFromData(bl::fuzz::bytes_of(data, size), {});
    if (image) {
        const qint64 pixels = qint64(image.width()) * image.height();
        BL_FUZZ_CHECK(pixels <= vel::outside_image_pixel_cap(), QString::number(pixels));
    }
    return 0;
}
