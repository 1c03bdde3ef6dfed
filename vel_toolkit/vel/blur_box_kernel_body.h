// The box blur's inner loops, included once by each instruction-set variant
// inside an anonymous namespace. Before including, the variant defines
// BL_BLUR_GROUP (columns per vector group), BL_BLUR_VECTOR_MIN (band width
// from which groups are used) and blur_column_group(). No standard library
// here: everything in this file is compiled for the variant's instruction set.

// (The including file has included the intrinsics headers.)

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

// One pixel at a time, the four channel sums side by side; samples step bytes apart.
inline void blur_line(const unsigned char* in, std::ptrdiff_t in_step, unsigned char* out, std::ptrdiff_t out_step,
                      int size, int r, bool stream)
{
    const __m128 reciprocal = _mm_set1_ps(1.f / float(2 * r + 1));
    __m128i sum = _mm_setzero_si128();
    for (int i = -r; i < r; ++i)
        sum = _mm_add_epi32(sum, widen_pixel(in + clamp_index(i, size) * in_step));
    for (int i = 0; i < size; ++i) {
        const __m128i window = _mm_add_epi32(sum, widen_pixel(in + clamp_index(i + r, size) * in_step));
        const int value = narrow_pixel(divide(window, reciprocal));
        int* target = reinterpret_cast<int*>(out + i * out_step);
        if (stream)
            _mm_stream_si32(target, value);
        else
            __builtin_memcpy(target, &value, 4);
        sum = _mm_sub_epi32(window, widen_pixel(in + clamp_index(i - r, size) * in_step));
    }
}

inline void blur_rows(const vel::blur_kernels::view& src, const vel::blur_kernels::view& dst, int y_begin, int y_end, int r)
{
    for (int y = y_begin; y < y_end; ++y)
        blur_line(src.base + y * src.pitch, 4, dst.base + y * dst.pitch, 4, src.width, r, true);
    _mm_sfence();
}

inline void blur_columns(const vel::blur_kernels::view& src, const vel::blur_kernels::view& dst, int x_begin, int x_end, int r)
{
    const int band = x_end - x_begin;
    const int grouped = band >= BL_BLUR_VECTOR_MIN ? band / BL_BLUR_VECTOR_MIN * BL_BLUR_VECTOR_MIN : 0;
    int x = x_begin;
    for (; x < x_begin + grouped; x += BL_BLUR_GROUP)
        blur_column_group(src, dst, x, r);
    for (; x < x_end; ++x)
        blur_line(src.base + x * 4, src.pitch, dst.base + x * 4, dst.pitch, src.height, r, false);
}
