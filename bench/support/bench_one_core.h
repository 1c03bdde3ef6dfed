#pragma once

// "--one-core" on a benchmark's command line pins the process, and every
// thread and program it starts later, to one processor: figures for a
// machine with a single core. Call first thing in main.

#include <sched.h>

#include <cstring>
#include <string>

namespace bl::bench {

inline std::string& core_label()
{
    static std::string label;
    return label;
}

// Removes the flag from the arguments; true when it was there.
inline bool pin_to_one_core_if_asked(int& argc, char** argv)
{
    bool asked = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--one-core") == 0)
            asked = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (!asked)
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            return false;
        core_label() = "/one_core";
        return true;
    }
    return false;
}

} // namespace bl::bench
