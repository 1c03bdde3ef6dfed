#include "bench_images.h"

namespace {

// Area-average shrink of the large image to a thumbnail-like size.
void area_shrink_6000x4000_to_1024x683(benchmark::State& state)
{
    bl::bench::use_threads(int(state.range(1)));
    const auto image = bl::bench::crossbreed(6000, 4000);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled_bilinear(1024, 683));
    bl::bench::report_megapixels(state, 6000LL * 4000);
}

void bilinear_enlarge_x2(benchmark::State& state)
{
    const int w = bl::bench::size_w(state.range(0)) / 2, h = bl::bench::size_h(state.range(0)) / 2;
    bl::bench::use_threads(int(state.range(1)));
    const auto image = bl::bench::crossbreed(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled_bilinear(w * 2, h * 2));
    bl::bench::report_megapixels(state, std::int64_t(w) * h * 4);
}

void nearest_freeimage_to_quarter(benchmark::State& state)
{
    const int w = bl::bench::size_w(state.range(0)), h = bl::bench::size_h(state.range(0));
    bl::bench::use_threads(int(state.range(1)));
    const auto image = bl::bench::freeimage(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled_fast(w / 4, h / 4));
    bl::bench::report_megapixels(state, std::int64_t(w / 4) * (h / 4));
}

void nearest_crossbreed_to_quarter(benchmark::State& state)
{
    const int w = bl::bench::size_w(state.range(0)), h = bl::bench::size_h(state.range(0));
    bl::bench::use_threads(int(state.range(1)));
    const auto image = bl::bench::crossbreed(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled_fast(w / 4, h / 4));
    bl::bench::report_megapixels(state, std::int64_t(w / 4) * (h / 4));
}

void threads_only(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 4, 8})
        b->Args({1, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(area_shrink_6000x4000_to_1024x683)->Apply(threads_only);
BENCHMARK(bilinear_enlarge_x2)->Apply(bl::bench::sizes_and_threads);
BENCHMARK(nearest_freeimage_to_quarter)->Apply(bl::bench::sizes_and_threads);
BENCHMARK(nearest_crossbreed_to_quarter)->Apply(bl::bench::sizes_and_threads);

BENCHMARK_MAIN();
