/*
 * Asks the processor through CPUID which instruction sets it has, and reads XCR0 for the register
 * state the system saves. detect() fills a fresh result and instance() keeps one for the whole
 * run. On other architectures every flag stays false.
 */
#include "cpu_x86.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace FeatureDetector {

namespace {

#if defined(__x86_64__) || defined(__i386__)
struct registers
{
    unsigned a = 0, b = 0, c = 0, d = 0;
};

registers cpuid(unsigned leaf, unsigned subleaf = 0)
{
    registers r;
    __cpuid_count(leaf, subleaf, r.a, r.b, r.c, r.d);
    return r;
}

// The state-component bitmap the operating system enables (XCR0).
std::uint64_t enabled_state()
{
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t(hi) << 32) | lo;
}

bool bit(unsigned value, int n)
{
    return (value >> n) & 1u;
}
#endif

} // namespace

cpu_x86 cpu_x86::detect()
{
    cpu_x86 f;
#if defined(__x86_64__) || defined(__i386__)
    // Zero means that CPUID is not available, so the flags keep their false defaults.
    const unsigned max_leaf = __get_cpuid_max(0, nullptr);
    if (max_leaf < 1)
        return f;
    const registers one = cpuid(1);
    f.HW_SSE = bit(one.d, 25);
    f.HW_SSE2 = bit(one.d, 26);
    f.HW_SSE3 = bit(one.c, 0);
    f.HW_SSSE3 = bit(one.c, 9);
    f.HW_SSE41 = bit(one.c, 19);
    f.HW_SSE42 = bit(one.c, 20);
    f.HW_AVX = bit(one.c, 28);
    const bool osxsave = bit(one.c, 27);
    // Without OSXSAVE the xgetbv instruction raises an invalid-opcode fault, so this bit must be
    // tested first.
    if (osxsave) {
        const std::uint64_t xcr0 = enabled_state();
        // An xcr0 of 0x7 sets OS_AVX alone; 0xE7 sets OS_AVX512 as well.
        f.OS_AVX = (xcr0 & 0x6) == 0x6;           // SSE and AVX state
        f.OS_AVX512 = f.OS_AVX && (xcr0 & 0xE0) == 0xE0; // opmask and upper ZMM state
    }
    // Asking for a leaf above the maximum can return another leaf's data, which would set false
    // flags.
    if (max_leaf >= 7) {
        const registers seven = cpuid(7);
        f.HW_AVX2 = bit(seven.b, 5);
        f.HW_AVX512_F = bit(seven.b, 16);
        f.HW_AVX512_DQ = bit(seven.b, 17);
        f.HW_AVX512_IFMA = bit(seven.b, 21);
        f.HW_AVX512_PF = bit(seven.b, 26);
        f.HW_AVX512_ER = bit(seven.b, 27);
        f.HW_AVX512_CD = bit(seven.b, 28);
        f.HW_AVX512_BW = bit(seven.b, 30);
        f.HW_AVX512_VL = bit(seven.b, 31);
        f.HW_AVX512_VBMI = bit(seven.c, 1);
    }
#endif
    return f;
}

const cpu_x86& cpu_x86::instance()
{
    // A local static is initialised once, even when several threads arrive together.
    static const cpu_x86 features = detect();
    return features;
}

} // namespace FeatureDetector
