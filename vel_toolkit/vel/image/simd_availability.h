#pragma once

namespace vel {

// The instruction sets the toolkit may use, read once from the processor.
// Setting the environment variable BL_FORCE_SSE2 (to anything but "0")
// turns the AVX and AVX-512 sets off, so the SSE2 paths can be exercised.
struct simd_availability
{
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool avx = false;
    bool avx2 = false;
    bool avx512_f = false;
    bool avx512_bw = false;
    bool avx512_cd = false;
    bool avx512_dq = false;
    bool avx512_er = false;
    bool avx512_ifma = false;
    bool avx512_pf = false;
    bool avx512_vbmi = false;
    bool avx512_vl = false;

    static const simd_availability& instance();
};

} // namespace vel
