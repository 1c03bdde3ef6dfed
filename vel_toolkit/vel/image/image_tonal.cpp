/*
 * Applies gamma curves, a black and white point stretch and solid fills, in place, to both image
 * storages. The methods at the end pass their own image to shared templates, which pick the
 * channel depth from the bytes per pixel and hand the pixel loops to image_threaded_process. Gamma
 * reads each new value from a table. The stretch first counts pixels by the sum of their three
 * colour channels, derives two cut points from the counts and only then rescales. Both leave the
 * fourth channel alone, while a fill overwrites whole pixels.
 */
#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include "image_threaded_process.h"
#include "vel/core/timer.h"
#include "vel/core/toolkit_assert.h"
#include "vel/log/toolkit_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vel {

namespace {

const unsigned char* row_of(const image_unified<image_freeimage>& image, int y)
{
    return image.data_row(y);
}

// Overloaded with the one above so that the 8-bit histogram template can read either storage;
// constScanLine also never detaches a shared QImage.
const unsigned char* row_of(const image_unified<image_crossbreed>& image, int y)
{
    return image.constScanLine(y);
}

void report_unsupported(const char* operation, int bytes, const char* supported)
{
    qCWarning(image_log).noquote()
        << QStringLiteral(
               "%1 does not support images with %2 bytes per pixel. Only %3 bytes per pixel are supported.")
               .arg(QLatin1String(operation))
               .arg(bytes)
               .arg(QLatin1String(supported));
}

std::vector<std::int32_t> gamma_table_16(float g)
{
    std::vector<std::int32_t> table(65536);
    for (int i = 0; i < 65536; ++i)
        table[std::size_t(i)] = std::int32_t(std::lround(std::pow(i / 65535.0, double(g)) * 65535.0));
    return table;
}

// Rounds to the nearest value: with g = 2, entry 128 is (128 / 255)^2 * 255 = 64.25, stored as 64.
// For a positive g, entries 0 and 255 map to themselves.
std::vector<unsigned char> gamma_table_8(float g)
{
    std::vector<unsigned char> table(256);
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = static_cast<unsigned char>(std::clamp(std::lroundf(std::pow(i / 255.0f, g) * 255.0f), 0L, 255L));
    return table;
}

// An unsupported pixel size is logged and the image stays unchanged. The tables are captured by
// reference, so they must outlive every range being processed.
template<class Image>
void apply_gamma(Image& image, float g)
{
    timer t("gamma", true, 0, timer::hierarchy_mode_default(), true);
    const int b = image.bytes_per_pixel();
    if (b == 8) {
        const std::vector<std::int32_t> table = gamma_table_16(g);
        t.add_step("calc gamma lut 16bit", 0);
        image_threaded_process(image, [&table](Image&, unified_pixel_iterator begin, unified_pixel_iterator end, unsigned) {
            for (unsigned char* p = begin.ptr; p < end.ptr; p += 8) {
                auto* c = reinterpret_cast<std::uint16_t*>(p);
                for (int i = 0; i < 3; ++i)
                    c[i] = std::uint16_t(table[c[i]] & 0xFFFF);
            }
        });
    } else if (b == 4 || b == 1) {
        const std::vector<unsigned char> table = gamma_table_8(g);
        t.add_step("calc gamma lut 8bit", 0);
        image_threaded_process(image, [&table, b](Image&, unified_pixel_iterator begin, unified_pixel_iterator end, unsigned) {
            for (unsigned char* p = begin.ptr; p < end.ptr; p += b) {
                // Four-byte pixels keep their last byte, the alpha; a one-byte pixel is a single
                // value and goes through the table itself.
                const int colours = b == 4 ? 3 : 1;
                for (int i = 0; i < colours; ++i)
                    p[i] = table[p[i]];
            }
        });
    } else {
        report_unsupported("gamma", b, "1, 4 or 8");
        return;
    }
    t.add_step("apply lut", 0);
}

// Last histogram bins, one below the largest channel sums: 3 * 255 = 765 and 3 * 65535 = 196605.
// The std::min in the counting loops puts those full-white sums into the last bin as well, which
// keeps the index in range.
constexpr int last_8 = 764;
constexpr int last_16 = 196604;

template<class Image>
std::vector<int> brightness_histogram_8(const Image& image)
{
    std::vector<int> histogram(last_8 + 1);
    for (int y = 0; y < image.height(); ++y) {
        const unsigned char* p = row_of(image, y);
        for (int x = 0; x < image.width(); ++x, p += 4)
            ++histogram[std::size_t(std::min(p[0] + p[1] + p[2], last_8))];
    }
    return histogram;
}

template<class Image>
std::vector<int> brightness_histogram_16(Image& image)
{
    std::vector<int> histogram(last_16 + 1);
    std::mutex merge;
    image_threaded_process(image, [&](Image&, unified_pixel_iterator begin, unified_pixel_iterator end, unsigned) {
        // Each range counts into its own histogram, so the lock is needed only for the final
        // addition and not for every pixel. Addition makes the order in which ranges finish
        // irrelevant.
        std::vector<int> own(last_16 + 1);
        for (unsigned char* p = begin.ptr; p < end.ptr; p += 8) {
            const auto* c = reinterpret_cast<const std::uint16_t*>(p);
            ++own[std::size_t(std::min(c[0] + c[1] + c[2], last_16))];
        }
        std::lock_guard lock(merge);
        for (std::size_t i = 0; i < own.size(); ++i)
            histogram[i] += own[i];
    });
    return histogram;
}

// Black and white points in channel units, cutting threshold pixels off each end.
std::pair<float, float> black_white_points(const std::vector<int>& histogram, int threshold)
{
    const int last = int(histogram.size()) - 1;
    int black_index = last + 1;
    long long sum = 0;
    for (int i = 0; i <= last; ++i) {
        sum += histogram[std::size_t(i)];
        // The black point is the first bin where the running count exceeds the threshold. With a
        // threshold of 10, 5 pixels in bin 30 and 20 in bin 60, the count passes at 60, and black
        // becomes 59 / 3 = 19.67.
        if (sum > threshold) {
            black_index = i;
            break;
        }
    }
    int white_index = -1;
    sum = 0;
    for (int i = last; i >= 0; --i) {
        sum += histogram[std::size_t(i)];
        if (sum > threshold) {
            white_index = i;
            break;
        }
    }
    // Each point moves one bin outwards where there is room. An image of a single brightness
    // therefore still gets white above black, and the caller's division by their difference is not
    // by zero. Dividing by 3 turns a channel sum back into one channel's scale.
    const float black = float(black_index == 0 ? 0 : black_index - 1) / 3.0f;
    const float white = float(white_index < last ? white_index + 1 : white_index) / 3.0f;
    return {black, white};
}

template<class Channel, int Stride>
void stretch_levels(unsigned char* begin, unsigned char* end, float black, float scale, int max)
{
    for (unsigned char* p = begin; p < end; p += Stride) {
        auto* c = reinterpret_cast<Channel*>(p);
        for (int i = 0; i < 3; ++i) {
            // With black 20, white 220 and max 255 the scale is 1.275, so 120 becomes 127 after
            // truncation. Values beyond either point are clamped before the cast, which would
            // otherwise wrap them round.
            const int v = int((float(c[i]) - black) * scale);
            c[i] = Channel(v >= max ? max : (v <= 0 ? 0 : v));
        }
    }
}

template<class Image>
void apply_black_white(Image& image, float percent)
{
    timer t("adjust_black_white", true, 0, timer::hierarchy_mode_default(), true);
    const int b = image.bytes_per_pixel();
    if (b != 4 && b != 8) {
        report_unsupported("adjust_black_white", b, "4 or 8");
        return;
    }
    // Counting has to finish before any pixel changes, because both points describe the original
    // brightness.
    const std::vector<int> histogram = b == 4 ? brightness_histogram_8(image) : brightness_histogram_16(image);
    t.add_step("count pixel brightness", 0);
    const int pixels = image.width() * image.height();
    // The number of pixels that may be cut at each end: 1 percent of 1000 x 500 pixels is 5000.
    const int threshold = int(percent / 100.f * float(pixels));
    const std::pair<float, float> points = black_white_points(histogram, threshold);
    const float black = points.first;
    const float white = points.second;
    const int max = b == 4 ? 255 : 65535;
    const float scale = float(max) / (white - black);
    t.add_step("calculate black and white point", 0);
    image_threaded_process(image, [b, black, scale, max](Image&, unified_pixel_iterator begin, unified_pixel_iterator end, unsigned) {
        if (b == 4)
            stretch_levels<std::uint8_t, 4>(begin.ptr, end.ptr, black, scale, max);
        else
            stretch_levels<std::uint16_t, 8>(begin.ptr, end.ptr, black, scale, max);
    });
    t.add_step("adjust image", 0);
}

template<class Image>
void fill_rows(Image& image, pixel_argb v)
{
    // An empty image returns before the depth check, so filling one does nothing and asserts
    // nothing.
    if (image.width() <= 0 || image.height() <= 0)
        return;
    toolkit_assert(image.bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
    unsigned char* first = image.data_ptr();
    const qsizetype line = image.bytes_per_line();
    const int w = image.width();
    image_threaded_process(
        image, QRect(0, 0, w, image.height()), [=](Image&, const QRect& band) {
            // QRect::bottom() is the last row inside the band, hence <=. Rows are found by the
            // line stride, and only the first w pixels of each are written, not any padding.
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto* row = reinterpret_cast<pixel_argb*>(first + y * line);
                std::fill(row, row + w, v);
            }
        }, false);
}

} // namespace

void image_unified<image_freeimage>::gamma(float g)
{
    apply_gamma(*this, g);
}

void image_unified<image_crossbreed>::gamma(float g)
{
    apply_gamma(*this, g);
}

void image_unified<image_freeimage>::adjust_black_white(float percent)
{
    apply_black_white(*this, percent);
}

void image_unified<image_crossbreed>::adjust_black_white(float percent)
{
    apply_black_white(*this, percent);
}

void image_unified<image_freeimage>::fill(pixel_argb v)
{
    fill_rows(*this, v);
}

void image_unified<image_crossbreed>::fill(pixel_argb v)
{
    fill_rows(*this, v);
}

} // namespace vel
