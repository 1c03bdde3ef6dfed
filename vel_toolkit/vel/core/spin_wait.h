#pragma once

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vel {

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Watches for done() for at most `limit`, first spinning, then giving the
// processor to whoever needs it between looks; true when done() came true.
// Cheaper than a sleep and a wake-up when the wait is short, as the waits
// between the bands and calls of one pixel operation are.
template<class Done>
bool spin_until(Done done, std::chrono::microseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (int round = 0;; ++round) {
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (round >= 4)
            std::this_thread::yield();
    }
}

} // namespace vel
