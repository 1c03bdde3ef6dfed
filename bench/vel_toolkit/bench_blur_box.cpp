#include "bench_images.h"

#include "vel/blur_box.h"

namespace {

template<void (*Variant)(vel::image_unified<vel::image_crossbreed>&, int, bool, bool, int)>
void blur(benchmark::State& state, int radius)
{
    const int w = bl::bench::size_w(state.range(0)), h = bl::bench::size_h(state.range(0));
    bl::bench::use_threads(int(state.range(1)));
    auto image = bl::bench::crossbreed(w, h);
    for (auto _ : state) {
        Variant(image, radius, true, true, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
    bl::bench::report_megapixels(state, std::int64_t(w) * h);
}

void blur_sse2_r3(benchmark::State& s) { blur<vel::blur_box_bpp4_sse2_crossbreed>(s, 3); }
void blur_avx2_r3(benchmark::State& s) { blur<vel::blur_box_bpp4_avx2_crossbreed>(s, 3); }
void blur_sse2_r15(benchmark::State& s) { blur<vel::blur_box_bpp4_sse2_crossbreed>(s, 15); }
void blur_avx2_r15(benchmark::State& s) { blur<vel::blur_box_bpp4_avx2_crossbreed>(s, 15); }

} // namespace

BENCHMARK(blur_sse2_r3)->Apply(bl::bench::sizes_and_threads);
BENCHMARK(blur_avx2_r3)->Apply(bl::bench::sizes_and_threads);
BENCHMARK(blur_sse2_r15)->Apply(bl::bench::sizes_and_threads);
BENCHMARK(blur_avx2_r15)->Apply(bl::bench::sizes_and_threads);

BENCHMARK_MAIN();
