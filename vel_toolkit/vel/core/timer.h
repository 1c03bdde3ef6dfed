#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vel {

// A scoped step timer. On destruction it writes a small report to the log category "vel.timer"
// (debug, off by default), or, when hierarchical and nested, into its parent's report.
class timer
{
public:
    using clock = std::chrono::steady_clock;

    timer(const std::string& name, bool report, std::uint64_t bytes, bool hierarchical, bool make_current);
    timer(const char* name, bool report, std::uint64_t bytes, bool hierarchical, bool make_current);
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;
    ~timer();

    void add_step(const std::string& text, int bytes);

    static timer*& instance();
    static double& minimum_time();
    static bool& hierarchy_mode_default();

private:
    struct step
    {
        std::string label;
        clock::time_point time;
        int bytes = 0;
        bool raw = false;
    };

    std::string build_report(clock::time_point now) const;
    void write_step_line(std::string& out, const step& s, double t) const;

    std::string name;
    std::vector<step> steps;
    bool report = false;
    std::uint64_t bytes = 0;
    clock::time_point start;
    bool hierarchical = false;
    timer* parent = nullptr;
    std::set<timer*> children;
    int level = 0;
};

} // namespace vel
