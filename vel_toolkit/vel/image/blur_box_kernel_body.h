// The box blur's inner loops, included once by each instruction-set variant
// inside an anonymous namespace, after the intrinsics headers. The variant
// defines BL_BLUR_GROUP (columns per vector group), BL_BLUR_VECTOR_MIN (band
// width from which groups are used), group_add() and group_step(). No
// standard library here: everything in this file is compiled for the
// variant's instruction set.

inline int clamp_index(int i, int size)
{
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

inline __m128i widen_pixel(const unsigned char* p)
{
    int value;
    __builtin_memcpy(&value, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(value), zero), zero);
}

inline __m128i divide(__m128i sum, __m128 reciprocal)
{
    return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), reciprocal));
}

inline int narrow_pixel(__m128i channels)
{
    const __m128i words = _mm_packs_epi32(channels, channels);
    return _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
}

// Stream: write around the cache, for results not read again soon.
template<bool Stream = true>
inline void blur_rows(const vel::blur_kernels::view& src, const vel::blur_kernels::view& dst, int y_begin, int y_end, int r)
{
    const __m128 reciprocal = _mm_set1_ps(1.f / float(2 * r + 1));
    const int w = src.width;
    for (int y = y_begin; y < y_end; ++y) {
        const unsigned char* in = src.base + y * src.pitch;
        unsigned char* out = dst.base + y * dst.pitch;
        // The four channel sums of one pixel side by side.
        __m128i sum = _mm_setzero_si128();
        for (int i = -r; i < r; ++i)
            sum = _mm_add_epi32(sum, widen_pixel(in + clamp_index(i, w) * 4));
        const auto step = [&](int x, int entering, int leaving) {
            const __m128i window = _mm_add_epi32(sum, widen_pixel(in + entering * 4));
            const int value = narrow_pixel(divide(window, reciprocal));
            if constexpr (Stream)
                _mm_stream_si32(reinterpret_cast<int*>(out + x * 4), value);
            else
                __builtin_memcpy(out + x * 4, &value, 4);
            sum = _mm_sub_epi32(window, widen_pixel(in + leaving * 4));
        };
        // Only the ends need their samples clamped into the row.
        const int middle_begin = r < w ? r : w;
        const int middle_end = w - r > middle_begin ? w - r : middle_begin;
        int x = 0;
        for (; x < middle_begin; ++x)
            step(x, clamp_index(x + r, w), clamp_index(x - r, w));
        for (; x < middle_end; ++x)
            step(x, x + r, x - r);
        for (; x < w; ++x)
            step(x, clamp_index(x + r, w), clamp_index(x - r, w));
    }
    if constexpr (Stream)
        _mm_sfence();
}

// One column outside the vector groups, the same arithmetic on one pixel.
inline void single_add(int* sums, const unsigned char* p)
{
    __m128i* s = reinterpret_cast<__m128i*>(sums);
    _mm_store_si128(s, _mm_add_epi32(_mm_load_si128(s), widen_pixel(p)));
}

inline void single_step(int* sums, const unsigned char* entering, const unsigned char* leaving, unsigned char* out,
                        __m128 reciprocal)
{
    __m128i* s = reinterpret_cast<__m128i*>(sums);
    const __m128i window = _mm_add_epi32(_mm_load_si128(s), widen_pixel(entering));
    const int value = narrow_pixel(divide(window, reciprocal));
    __builtin_memcpy(out, &value, 4);
    _mm_store_si128(s, _mm_sub_epi32(window, widen_pixel(leaving)));
}

// Rows in the outer loop so memory is read in order; every column keeps its own sums.
inline void blur_columns(const vel::blur_kernels::view& src, const vel::blur_kernels::view& dst, int x_begin, int x_end,
                         int r, int* sums)
{
    const int band = x_end - x_begin;
    const int grouped = band >= BL_BLUR_VECTOR_MIN ? band / BL_BLUR_VECTOR_MIN * BL_BLUR_VECTOR_MIN : 0;
    const int h = src.height;
    const __m128 reciprocal = _mm_set1_ps(1.f / float(2 * r + 1));
    for (int i = 0; i < band * 4; ++i)
        sums[i] = 0;
    for (int i = -r; i < r; ++i) {
        const unsigned char* row = src.base + clamp_index(i, h) * src.pitch + x_begin * 4;
        int x = 0;
        for (; x < grouped; x += BL_BLUR_GROUP)
            group_add(sums + x * 4, row + x * 4);
        for (; x < band; ++x)
            single_add(sums + x * 4, row + x * 4);
    }
    for (int y = 0; y < h; ++y) {
        const unsigned char* entering = src.base + clamp_index(y + r, h) * src.pitch + x_begin * 4;
        const unsigned char* leaving = src.base + clamp_index(y - r, h) * src.pitch + x_begin * 4;
        unsigned char* out = dst.base + y * dst.pitch + x_begin * 4;
        int x = 0;
        for (; x < grouped; x += BL_BLUR_GROUP)
            group_step(sums + x * 4, entering + x * 4, leaving + x * 4, out + x * 4, reciprocal);
        for (; x < band; ++x)
            single_step(sums + x * 4, entering + x * 4, leaving + x * 4, out + x * 4, reciprocal);
    }
}

// The column sums of one whole row, as blur_columns keeps them for a band.
inline int grouped_width(int w)
{
    return w >= BL_BLUR_VECTOR_MIN ? w / BL_BLUR_VECTOR_MIN * BL_BLUR_VECTOR_MIN : 0;
}

inline void row_sums_add(int* sums, const unsigned char* row, int w)
{
    const int grouped = grouped_width(w);
    int x = 0;
    for (; x < grouped; x += BL_BLUR_GROUP)
        group_add(sums + x * 4, row + x * 4);
    for (; x < w; ++x)
        single_add(sums + x * 4, row + x * 4);
}

inline void row_sums_step(int* sums, const unsigned char* entering, const unsigned char* leaving, unsigned char* out,
                          int w, __m128 reciprocal)
{
    const int grouped = grouped_width(w);
    int x = 0;
    for (; x < grouped; x += BL_BLUR_GROUP)
        group_step(sums + x * 4, entering + x * 4, leaving + x * 4, out + x * 4, reciprocal);
    for (; x < w; ++x)
        single_step(sums + x * 4, entering + x * 4, leaving + x * 4, out + x * 4, reciprocal);
}

// Both passes over rows [y_begin, y_end) of img, in place: each source row is
// blurred along the row into a ring of 2r + 1 rows, and the output rows are
// summed down the ring, with the same arithmetic as blur_rows then
// blur_columns. Rows outside the band come from the halo copies, taken before
// any band wrote.
inline void blur_fused(const vel::blur_kernels::view& img, int y_begin, int y_end, int r,
                       const vel::blur_kernels::halo& halo, unsigned char* ring, int* sums)
{
    const int w = img.width;
    const int h = img.height;
    const std::ptrdiff_t row_bytes = std::ptrdiff_t(w) * 4;
    const int slots = 2 * r + 1;
    const __m128 reciprocal = _mm_set1_ps(1.f / float(2 * r + 1));
    const auto source = [&](int j) -> unsigned char* {
        if (j < y_begin)
            return const_cast<unsigned char*>(halo.above) + (j - (y_begin - r)) * row_bytes;
        if (j >= y_end)
            return const_cast<unsigned char*>(halo.below) + (j - y_end) * row_bytes;
        return img.base + j * img.pitch;
    };
    const auto slot = [&](int j) { return ring + (j % slots) * row_bytes; };
    int made = (y_begin - r > 0 ? y_begin - r : 0) - 1; // the last row in the ring
    const auto need = [&](int j) {
        while (made < j) {
            ++made;
            const vel::blur_kernels::view from{source(made), row_bytes, w, 1};
            const vel::blur_kernels::view to{slot(made), row_bytes, w, 1};
            blur_rows<false>(from, to, 0, 1, r);
        }
    };
    for (int i = 0; i < w * 4; ++i)
        sums[i] = 0;
    for (int i = y_begin - r; i < y_begin + r; ++i) {
        const int j = clamp_index(i, h);
        need(j);
        row_sums_add(sums, slot(j), w);
    }
    for (int y = y_begin; y < y_end; ++y) {
        const int entering = clamp_index(y + r, h);
        need(entering);
        row_sums_step(sums, slot(entering), slot(clamp_index(y - r, h)), img.base + y * img.pitch, w, reciprocal);
    }
}
