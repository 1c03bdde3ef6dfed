/*
 * Measures a scope and the steps marked in it, and turns them into text when the timer is
 * destroyed. The constructor takes the thread's current timer as parent and may become current
 * itself; the destructor undoes these links before it reports. A hierarchical child hands its text
 * to its parent as a raw step, so nested lines appear inside the parent's report, while other
 * reports go to the log.
 */
#include "timer.h"

#include "vel/log/toolkit_log.h"

#include <QString>

#include <cstdlib>
#include <sstream>

namespace vel {

namespace {

double seconds_between(timer::clock::time_point from, timer::clock::time_point to)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    // The integer division drops part microseconds: 1234567 ns becomes 1234 us, or 0.001234 s.
    // Anything under 1 us is 0, so callers test for a positive time before they divide by it.
    return double(ns / 1000) / 1000000.0;
}

std::string repeat(const char* text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

std::string throughput(double bytes, double seconds)
{
    std::ostringstream s;
    s << " \t" << bytes / seconds / 1024 / 1024 / 1024 << " GB/s";
    return s.str();
}

} // namespace

timer::timer(const std::string& name_, bool report_, std::uint64_t bytes_, bool hierarchical_, bool make_current)
    : name(name_), report(report_), bytes(bytes_), hierarchical(hierarchical_)
{
    parent = instance();
    bool becomes_current = make_current;
    if (parent) {
        parent->children.insert(this);
        // Only an automatic object of this thread may become current; a timer
        // kept in a heap object would leave a dangling current pointer.
        const char marker = 0;
        const auto distance = std::llabs(reinterpret_cast<const char*>(this) - &marker);
        becomes_current = make_current && distance < 10241;
    }
    // A timer with no parent has level 0, a hierarchical child of it 1, and a hierarchical child
    // of that 2.
    if (hierarchical && parent)
        level = parent->level + 1;
    if (becomes_current)
        instance() = this;
    start = clock::now();
}

timer::timer(const char* name_, bool report_, std::uint64_t bytes_, bool hierarchical_, bool make_current)
    : timer(std::string(name_ ? name_ : ""), report_, bytes_, hierarchical_, make_current)
{
}

timer::~timer()
{
    if (parent)
        parent->children.erase(this);
    // A child that outlives this timer must not reach back to it from its own destructor.
    for (timer* child : children)
        child->parent = nullptr;
    if (instance() == this)
        instance() = parent;
    // Off by default: no report is built unless the category is on.
    if (!report || !timer_log().isDebugEnabled())
        return;
    const clock::time_point now = clock::now();
    if (seconds_between(start, now) < minimum_time())
        return;
    const std::string text = build_report(now);
    if (hierarchical && parent) {
        parent->steps.push_back({text, now, 0, true});
    } else {
        QString line = QString::fromStdString(text);
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        qCDebug(timer_log).noquote() << line;
    }
}

void timer::add_step(const std::string& text, int step_bytes)
{
    // The number counts child reports too: after one step and one child report, the next label
    // starts with 2.
    std::string label = std::to_string(steps.size());
    if (!text.empty())
        label += " " + text;
    steps.push_back({label, clock::now(), step_bytes, false});
}

std::string timer::build_report(clock::time_point now) const
{
    const double elapsed = seconds_between(start, now);
    std::ostringstream head;
    // Level 1 starts with "|> ", level 2 with "|-|> " and level 3 with "|-|-|> ".
    if (level >= 2)
        head << repeat("|-", level - 1);
    if (level >= 1)
        head << "|> ";
    if (!name.empty()) {
        head << elapsed << " \t<- " << name;
        if (elapsed > 0 && bytes != 0)
            head << throughput(double(bytes), elapsed);
    } else {
        head << "timer time: " << elapsed;
    }
    head << "\n";

    std::string out = head.str();
    clock::time_point last = start;
    for (const step& s : steps) {
        // A child's text goes in as it stands and leaves last alone, so the child's time counts in
        // the parent's next step.
        if (s.raw) {
            out += s.label;
            continue;
        }
        const double t = seconds_between(last, s.time);
        // A step that is too short is left out without moving last, so its time passes to the next
        // one. With a minimum of 0.01 and steps at 0.004 and 0.012, only the second is written,
        // with 0.012.
        if (t < minimum_time())
            continue;
        write_step_line(out, s, t);
        last = s.time;
    }
    if (!steps.empty()) {
        const double t = seconds_between(last, now);
        if (t >= minimum_time()) {
            std::ostringstream line;
            line << repeat("|-", level) << "| " << t << " \t<- to end\n";
            out += line.str();
        }
    }
    return out;
}

void timer::write_step_line(std::string& out, const step& s, double t) const
{
    std::ostringstream line;
    line << repeat("|-", level) << "| " << t << " \t<- " << s.label;
    if (t > 0 && s.bytes != 0)
        line << throughput(double(s.bytes), t);
    line << "\n";
    out += line.str();
}

timer*& timer::instance()
{
    // One pointer per thread, so timers of different threads never nest; the reference lets the
    // constructor and destructor replace it.
    thread_local timer* current = nullptr;
    return current;
}

double& timer::minimum_time()
{
    static double value = 0;
    return value;
}

bool& timer::hierarchy_mode_default()
{
    static bool value = false;
    return value;
}

} // namespace vel
