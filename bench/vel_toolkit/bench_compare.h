#pragma once

// Runs our kernels side by side with a reference: every case registers runs
// named "<case>/<variant>", the reference variants ("opencv", "direct") before
// ours ("ours", "ours_sse2", ...). The reporter adds to each of our lines the
// ratio of our megapixels per second to every reference of the same case
// (above 1: we are faster) and ends with a table of all cases.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#if BL_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace bl::bench {

inline constexpr const char* megapixels_counter = "megapixels";
inline const std::vector<std::string> reference_variants = {"opencv", "direct"};

// Counters inline rather than as columns: the ratio columns would repeat the header for every case.
class compared_reporter : public benchmark::ConsoleReporter
{
public:
    compared_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown = runs;
        for (Run& run : shown)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                compare(run);
        ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (table.empty())
            return;
        std::ostream& out = GetOutputStream();
        char line[256];
        std::snprintf(line, sizeof line, "\n%-52s %12s %12s %9s\n", "case / ours against reference", "ours MP/s",
                      "ref MP/s", "ratio");
        out << line;
        for (const row& r : table) {
            std::snprintf(line, sizeof line, "%-52s %12.1f %12.1f %9.2f\n", r.label.c_str(), r.ours, r.reference,
                          r.ours / r.reference);
            out << line;
        }
    }

private:
    struct row
    {
        std::string label;
        double ours;
        double reference;
    };

    static std::pair<std::string, std::string> split(const std::string& name)
    {
        const auto slash = name.rfind('/');
        if (slash == std::string::npos)
            return {name, {}};
        return {name.substr(0, slash), name.substr(slash + 1)};
    }

    void compare(Run& run)
    {
        const auto counter = run.counters.find(megapixels_counter);
        if (counter == run.counters.end())
            return;
        const double rate = counter->second.value;
        const auto [name, variant] = split(run.run_name.function_name);
        if (variant.rfind("ours", 0) != 0) {
            references[name + "/" + variant] = rate;
            return;
        }
        for (const std::string& reference : reference_variants) {
            const auto found = references.find(name + "/" + reference);
            if (found == references.end() || found->second <= 0)
                continue;
            run.counters["x_" + reference] = benchmark::Counter(rate / found->second);
            table.push_back({name + " " + variant + " / " + reference, rate, found->second});
        }
    }

    std::map<std::string, double> references;
    std::vector<row> table;
};

// Megapixels per second of the timed loop (shown as "megapixels=…/s"); the ratios are built from it.
inline void report_megapixels(benchmark::State& state, std::int64_t pixels_per_iteration)
{
    state.counters[megapixels_counter] = benchmark::Counter(
        double(pixels_per_iteration) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

inline std::string size_name(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

inline std::string case_name(const std::string& what, int w, int h, int threads, const std::string& variant)
{
    return what + "/" + size_name(w, h) + "/threads:" + std::to_string(threads) + "/" + variant;
}

inline void add(const std::string& name, std::function<void(benchmark::State&)> run,
                benchmark::TimeUnit unit = benchmark::kMillisecond)
{
    benchmark::RegisterBenchmark(name.c_str(), [run = std::move(run)](benchmark::State& state) { run(state); })
        ->Unit(unit)
        ->UseRealTime();
}

inline int run_all(int argc, char** argv)
{
#if BL_HAVE_OPENCV
    benchmark::AddCustomContext("opencv", cv::getVersionString());
#else
    benchmark::AddCustomContext("opencv", "not found: our figures only");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    compared_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bl::bench
