#pragma once

// Side-by-side runs of our code and its reference, in pairs: each repetition
// runs both once, alternating which goes first, so that a busy neighbour or a
// warm cache affects both alike. The figure kept is the median of the per-pair
// ratios (reference time / our time, above 1: we are faster) with its range.
// Next to each case the bandwidth ceiling: a streaming copy of the bytes the
// case reads and writes, at the same thread count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace bl::bench {

struct paired_row
{
    std::string label;
    int threads = 0;
    double ours_ms = 0;
    double reference_ms = 0;
    double ratio = 0;
    double ratio_low = 0;
    double ratio_high = 0;
    double ceiling_share = 0; // copy time / our time: 1 means we run at the memory's pace
    double load = 0;          // the machine's one-minute load average as the case ended
    std::string note;
};

// What a case adds to its row (its own figures beside the times); taken
// into the row when the case ends.
inline std::string& paired_note()
{
    static std::string note;
    return note;
}

// A side that times only a part of its call (a user's action until the
// screen shows its result, not the settling after it) sets its time here.
inline double& paired_measured_ms()
{
    static double ms = -1;
    return ms;
}

inline std::vector<paired_row>& paired_table()
{
    static std::vector<paired_row> table;
    return table;
}

inline double milliseconds_of(const std::function<void()>& work)
{
    paired_measured_ms() = -1;
    const auto start = std::chrono::steady_clock::now();
    work();
    const double whole = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return paired_measured_ms() >= 0 ? paired_measured_ms() : whole;
}

// Other engineers' builds share the machine: every figure says how busy it was.
inline double machine_load()
{
    double one_minute = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one_minute) != 1)
            one_minute = 0;
        std::fclose(f);
    }
    return one_minute;
}

// Voluntary context switches of this process (all its threads) so far: a
// thread that waits. Preemption by other programs is not counted.
inline long context_switches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// Minor page faults of this process so far: fresh memory touched.
inline long page_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Peak resident memory of this process since the last reset_peak_memory(), in MB.
inline double peak_memory_mb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

inline void reset_peak_memory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Copies `bytes` from one buffer to another in `threads` bands, as a kernel
// that reads and writes every byte once at best could.
class copy_ceiling
{
public:
    explicit copy_ceiling(std::size_t bytes) : size(bytes), from(new char[bytes]), to(new char[bytes])
    {
        std::memset(from.get(), 1, size);
        std::memset(to.get(), 2, size);
    }

    double milliseconds(int threads, int repetitions)
    {
        std::vector<double> times;
        for (int r = 0; r < repetitions; ++r)
            times.push_back(milliseconds_of([&] { copy(threads); }));
        return median(times);
    }

private:
    void copy(int threads)
    {
        std::vector<std::thread> workers;
        const std::size_t band = size / std::size_t(threads);
        for (int t = 0; t < threads; ++t) {
            const std::size_t first = band * std::size_t(t);
            const std::size_t n = t == threads - 1 ? size - first : band;
            workers.emplace_back([this, first, n] { std::memcpy(to.get() + first, from.get() + first, n); });
        }
        for (std::thread& w : workers)
            w.join();
        benchmark::DoNotOptimize(to.get());
    }

    std::size_t size;
    std::unique_ptr<char[]> from;
    std::unique_ptr<char[]> to;
};

// One case: `repetitions` pairs after one warm-up of each side. `bytes` is
// what one call reads plus writes, for the ceiling (0: none shown).
inline void run_paired(benchmark::State& state, const std::string& label, int threads, std::size_t bytes,
                       int repetitions, const std::function<void()>& ours, const std::function<void()>& reference)
{
    for (auto _ : state) {
        ours();
        reference();
        std::vector<double> ours_ms, reference_ms, ratios;
        for (int r = 0; r < repetitions; ++r) {
            double o = 0, ref = 0;
            if (r % 2 == 0) {
                o = milliseconds_of(ours);
                ref = milliseconds_of(reference);
            } else {
                ref = milliseconds_of(reference);
                o = milliseconds_of(ours);
            }
            ours_ms.push_back(o);
            reference_ms.push_back(ref);
            ratios.push_back(ref / o);
        }
        paired_row row{label, threads, median(ours_ms), median(reference_ms), median(ratios),
                       *std::min_element(ratios.begin(), ratios.end()),
                       *std::max_element(ratios.begin(), ratios.end()), 0, machine_load(), {}};
        if (bytes > 0) {
            copy_ceiling ceiling(bytes / 2);
            row.ceiling_share = ceiling.milliseconds(threads, 5) / row.ours_ms;
        }
        row.note = std::move(paired_note());
        paired_note().clear();
        state.counters["ratio"] = row.ratio;
        state.counters["ours_ms"] = row.ours_ms;
        state.counters["ref_ms"] = row.reference_ms;
        paired_table().push_back(row);
    }
}

inline void add_paired(const std::string& label, int threads, std::size_t bytes, int repetitions,
                       std::function<std::pair<std::function<void()>, std::function<void()>>()> make)
{
    const std::string name = label + "/threads:" + std::to_string(threads);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        const auto [ours, reference] = make();
        run_paired(state, label, threads, bytes, repetitions, ours, reference);
    })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The one table: case, threads, ours, reference, ratio, share of the ceiling.
inline void print_paired_table()
{
    if (paired_table().empty())
        return;
    std::printf("\n%-48s %7s %10s %10s %18s %9s %6s\n", "case", "threads", "ours ms", "ref ms", "ratio [range]",
                "ceiling", "load");
    for (const paired_row& r : paired_table()) {
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "%.2f [%.2f-%.2f]", r.ratio, r.ratio_low, r.ratio_high);
        char ceiling[16] = "-";
        if (r.ceiling_share > 0)
            std::snprintf(ceiling, sizeof ceiling, "%.0f%%", 100 * r.ceiling_share);
        std::printf("%-48s %7d %10.3f %10.3f %18s %9s %6.1f%s%s\n", r.label.c_str(), r.threads, r.ours_ms,
                    r.reference_ms, ratio, ceiling, r.load, r.note.empty() ? "" : "  ", r.note.c_str());
    }
    std::fflush(stdout);
}

} // namespace bl::bench

namespace bl::bench {

inline int run_paired_all(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    print_paired_table();
    benchmark::Shutdown();
    return 0;
}

} // namespace bl::bench
