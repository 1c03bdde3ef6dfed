/*
 * Copies the detected processor features into one set of flags on first use and hands out that
 * same set from then on. AVX and AVX-512 flags also depend on the operating system's support.
 */
#include "simd_availability.h"

#include "platform/cpu_x86.h"

#include <cstdlib>
#include <cstring>

namespace vel {

namespace {

bool forced_to_sse2()
{
    const char* value = std::getenv("BL_FORCE_SSE2");
    // An empty value counts as unset, like "0".
    return value && *value && std::strcmp(value, "0") != 0;
}

simd_availability detect()
{
    const FeatureDetector::cpu_x86& cpu = FeatureDetector::cpu_x86::instance();
    simd_availability s;
    s.sse = cpu.HW_SSE;
    s.sse2 = cpu.HW_SSE2;
    s.sse3 = cpu.HW_SSE3;
    s.ssse3 = cpu.HW_SSSE3;
    s.sse41 = cpu.HW_SSE41;
    s.sse42 = cpu.HW_SSE42;
    // Returning here leaves the AVX and AVX-512 fields at their default of false.
    if (forced_to_sse2())
        return s;
    // A processor may have AVX while the system does not save the wider registers; its
    // instructions would then fault.
    if (cpu.OS_AVX) {
        s.avx = cpu.HW_AVX;
        s.avx2 = cpu.HW_AVX2;
    }
    if (cpu.OS_AVX512) {
        s.avx512_f = cpu.HW_AVX512_F;
        s.avx512_bw = cpu.HW_AVX512_BW;
        s.avx512_cd = cpu.HW_AVX512_CD;
        s.avx512_dq = cpu.HW_AVX512_DQ;
        s.avx512_er = cpu.HW_AVX512_ER;
        s.avx512_ifma = cpu.HW_AVX512_IFMA;
        s.avx512_pf = cpu.HW_AVX512_PF;
        s.avx512_vbmi = cpu.HW_AVX512_VBMI;
        s.avx512_vl = cpu.HW_AVX512_VL;
    }
    return s;
}

} // namespace

const simd_availability& simd_availability::instance()
{
    static const simd_availability availability = detect();
    return availability;
}

} // namespace vel
