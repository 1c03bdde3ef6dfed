/*
 * Fills 4-byte pixels with opaque black on construction and runs a colour transform over the
 * buffer in place, in bands of rows.
 */
#include "image_unified_simple.h"
#include "vel/log/toolkit_log.h"

#include "image_threaded_process.h"
#include "vel/core/toolkit_assert.h"

#include <lcms2.h>

#include <algorithm>

namespace vel {

image_unified<image_simple<4, unsigned char>>::image_unified(int w, int h, bool fill_black)
    : image_simple<4, unsigned char>(w, h)
{
    if (fill_black && count > 0) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(data);
        // The top byte is alpha, so clearing to zero would give transparent black instead.
        std::fill(pixels, pixels + count, 0xFF000000u);
    }
}

void image_unified<image_simple<4, unsigned char>>::apply_icc_profile(void* t)
{
    if (count == 0)
        return;
    toolkit_assert(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
    if (!t) {
        qCDebug(transform_log) << "apply_icc_profile No icc_profile_transform";
        return;
    }
    const int w = width;
    unsigned char* base = data;
    threaded_process(QRect(0, 0, width, height), [t, w, base](const QRect& band) {
        // Rows follow each other without padding: with w = 100, a band from row 8 starts at byte 8
        // * 100 * 4 = 3200. Source and target are the same pointer.
        unsigned char* first = base + std::size_t(band.top()) * std::size_t(w) * 4;
        const auto stride = cmsUInt32Number(w) * 4;
        cmsDoTransformLineStride(t, first, first, cmsUInt32Number(band.width()), cmsUInt32Number(band.height()),
                                 stride, stride, 1, 1);
    }, false, 0);
}

} // namespace vel
