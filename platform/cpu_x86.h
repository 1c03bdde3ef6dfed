#pragma once

namespace FeatureDetector {

// The host processor's instruction sets and whether the operating system
// saves the wider register state, detected once.
struct cpu_x86
{
    bool HW_SSE = false;
    bool HW_SSE2 = false;
    bool HW_SSE3 = false;
    bool HW_SSSE3 = false;
    bool HW_SSE41 = false;
    bool HW_SSE42 = false;
    bool HW_AVX = false;
    bool HW_AVX2 = false;
    bool HW_AVX512_F = false;
    bool HW_AVX512_BW = false;
    bool HW_AVX512_CD = false;
    bool HW_AVX512_DQ = false;
    bool HW_AVX512_ER = false;
    bool HW_AVX512_IFMA = false;
    bool HW_AVX512_PF = false;
    bool HW_AVX512_VBMI = false;
    bool HW_AVX512_VL = false;

    bool OS_AVX = false;
    bool OS_AVX512 = false;

    static const cpu_x86& instance();

    // Probes the processor now (instance() keeps the first result).
    static cpu_x86 detect();
};

} // namespace FeatureDetector
