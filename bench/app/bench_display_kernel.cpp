// The display kernel alone, as a fader move runs it over the view of a 24
// megapixel picture fitted into a 1920x1080 window (and over the navigator):
// the vector rows in bands against the scalar kernel in the same bands, at
// equal threads, without a display profile and with one (every pixel looked
// up in the display table). The window's own move, paint included, is in
// bench_window_paths.

#include "bench_images.h"
#include "bench_paired.h"

#include "app/display_icc_lut.h"
#include "app/display_kernel.h"

#include "vel/image/adobe_rgb_profile.h"

#include "vel/image/image_threaded_process.h"

#include <lcms2.h>

#include <array>
#include <memory>

namespace {

using image_cb = vel::image_unified<vel::image_crossbreed>;

struct shown
{
    int width;
    int height;
};

// The view and the navigator of the window at 1920x1080.
constexpr shown views[] = {{1544, 1029}, {300, 200}};

display_kernel_input fader_moved(const image_cb& source, shown view, const display_icc_lut* table)
{
    display_kernel_input in;
    in.icc_button = true;
    in.icc_lut = table ? table->entries() : nullptr;
    in.contrast = 150;
    in.chroma = 80;
    in.view_scale = std::max(float(source.width()) / float(view.width), float(source.height()) / float(view.height));
    in.view_offset_x = -(float(view.width) * in.view_scale - float(source.width())) / 2;
    in.view_offset_y = -(float(view.height) * in.view_scale - float(source.height())) / 2;
    return in;
}

// The table of a display with the Adobe RGB profile.
std::shared_ptr<display_icc_lut> adobe_display()
{
    auto table = std::make_shared<display_icc_lut>();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE adobe = vel::load_adobe_rgb_profile();
    cmsHTRANSFORM to_adobe = cmsCreateTransform(srgb, TYPE_BGRA_8, adobe, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    table->update_icc_lut(to_adobe);
    cmsDeleteTransform(to_adobe);
    cmsCloseProfile(adobe);
    cmsCloseProfile(srgb);
    return table;
}

template<class Kernel>
void recompute(const image_cb& source, std::array<image_cb, 2>& out, const display_icc_lut* table, Kernel kernel)
{
    const vel::image_access_argb32 input{
        reinterpret_cast<vel::pixel_argb*>(const_cast<uchar*>(source.constBits())), source.width(),
        source.height(), 0};
    for (std::size_t i = 0; i < 2; ++i) {
        image_cb& dest = out[i];
        const display_kernel_input in = fader_moved(source, views[i], table);
        const QRect area(0, 0, source.width(), source.height());
        dest.data_ptr();
        // As the window cuts it: a source pixel of its own per display pixel, most in other cache lines.
        vel::image_threaded_process<0>(
            dest.rect(), [&](const QRect& band) { kernel(input, dest, band, area, false, true, true, in); }, false,
            64);
        benchmark::DoNotOptimize(dest.constBits());
    }
}

void register_cases()
{
    for (const bool profile : {false, true})
        for (const int threads : bl::bench::thread_counts) {
            const std::string label =
                std::string("display_kernel_24mp_fader_move") + (profile ? "_display_profile" : "") + "/vs_scalar";
            bl::bench::add_paired(label, threads, 0, 31, [=] {
                auto source = std::make_shared<image_cb>(bl::bench::crossbreed(6000, 4000));
                auto table = profile ? adobe_display() : nullptr;
                auto kept = std::make_shared<std::array<image_cb, 2>>();
                auto kept_scalar = std::make_shared<std::array<image_cb, 2>>();
                for (auto* images : {kept.get(), kept_scalar.get()})
                    for (std::size_t i = 0; i < 2; ++i)
                        (*images)[i] = image_cb(views[i].width, views[i].height, false);
                std::function<void()> ours = [=] {
                    bl::bench::use_threads(threads);
                    recompute(*source, *kept, table.get(), calc_image);
                };
                std::function<void()> reference = [=] {
                    bl::bench::use_threads(threads);
                    recompute(*source, *kept_scalar, table.get(), calc_image_scalar);
                };
                return std::make_pair(ours, reference);
            });
        }
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    return bl::bench::run_paired_all(argc, argv);
}
