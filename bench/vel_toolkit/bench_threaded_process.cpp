#include "bench_images.h"

#include "vel/image_threaded_process.h"

namespace {

// The same inversion kernel over whole rows, run directly or as one band-parallel call.
void invert_rows(unsigned char* first, std::ptrdiff_t pitch, int w, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(first + y * pitch);
        for (int x = 0; x < w; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

int side(std::int64_t index)
{
    return index == 0 ? 150 : 1000;
}

void kernel_direct(benchmark::State& state)
{
    const int w = side(state.range(0)), h = state.range(0) == 0 ? 100 : 1000;
    auto image = bl::bench::crossbreed(w, h);
    unsigned char* first = image.data_ptr();
    const std::ptrdiff_t pitch = image.bytesPerLine();
    for (auto _ : state) {
        invert_rows(first, pitch, w, 0, h - 1);
        benchmark::ClobberMemory();
    }
    bl::bench::report_megapixels(state, std::int64_t(w) * h);
}

void kernel_on_the_pool(benchmark::State& state)
{
    const int w = side(state.range(0)), h = state.range(0) == 0 ? 100 : 1000;
    bl::bench::use_threads(int(state.range(1)));
    auto image = bl::bench::crossbreed(w, h);
    unsigned char* first = image.data_ptr();
    const std::ptrdiff_t pitch = image.bytesPerLine();
    for (auto _ : state) {
        vel::image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
            invert_rows(first, pitch, w, band.top(), band.bottom());
        }, false);
        benchmark::ClobberMemory();
    }
    bl::bench::report_megapixels(state, std::int64_t(w) * h);
}

} // namespace

BENCHMARK(kernel_direct)->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(kernel_on_the_pool)
    ->ArgsProduct({{0, 1}, {1, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
