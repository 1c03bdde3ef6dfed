#pragma once

#include <cstddef>

namespace vel::blur_kernels {

// 32-bit pixels of one image, rows pitch bytes apart.
struct view
{
    unsigned char* base;
    std::ptrdiff_t pitch;
    int width;
    int height;
};

// Row pass over rows [y_begin, y_end) and column pass over columns
// [x_begin, x_end) of a box blur of radius r, src into dst. The column pass
// keeps its running sums in sums: 4 ints per column, 32-byte aligned. The
// two instruction-set variants give identical results.
void rows_sse2(const view& src, const view& dst, int y_begin, int y_end, int r);
void columns_sse2(const view& src, const view& dst, int x_begin, int x_end, int r, int* sums);
void rows_avx2(const view& src, const view& dst, int y_begin, int y_end, int r);
void columns_avx2(const view& src, const view& dst, int x_begin, int x_end, int r, int* sums);

} // namespace vel::blur_kernels
