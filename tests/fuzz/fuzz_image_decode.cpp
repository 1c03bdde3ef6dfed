// Image bytes from outside (relay, connector, clipboard, drops) through the loader.
#include "fuzz_support.h"

#include "vel/image/image_freeimage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    bl::fuzz::use_pixel_cap();

    vel::image_freeimage image;
    image.loadFromData(bl::fuzz::bytes_of(data, size), {});
    if (image)
        bl::fuzz::check_pixel_cap(image.width(), image.height());
    return 0;
}
