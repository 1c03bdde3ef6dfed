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

// Copies of source rows a band reads but a neighbouring band overwrites:
// above holds rows y_begin - r .. y_begin - 1, below rows y_end .. y_end + r - 1
// (row numbers clamped into the image), each width * 4 bytes.
struct halo
{
    const unsigned char* above;
    const unsigned char* below;
};

// Row pass over rows [y_begin, y_end) and column pass over columns
// [x_begin, x_end) of a box blur of radius r, src into dst. The column pass
// keeps its running sums in sums: 4 ints per column, 32-byte aligned. The
// two instruction-set variants give identical results.
void rows_sse2(const view& src, const view& dst, int y_begin, int y_end, int r);
void columns_sse2(const view& src, const view& dst, int x_begin, int x_end, int r, int* sums);
// Both passes over rows [y_begin, y_end) in place, with identical results;
// ring holds (2r + 1) rows of width * 4 bytes, sums 4 ints per pixel of a row.
void fused_sse2(const view& img, int y_begin, int y_end, int r, const halo& h, unsigned char* ring, int* sums);
void fused_avx2(const view& img, int y_begin, int y_end, int r, const halo& h, unsigned char* ring, int* sums);
void rows_avx2(const view& src, const view& dst, int y_begin, int y_end, int r);
void columns_avx2(const view& src, const view& dst, int x_begin, int x_end, int r, int* sums);

} // namespace vel::blur_kernels
