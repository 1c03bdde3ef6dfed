/*
 * Reads a JPEG's headers up to the first scan, collecting the sampling factors and quantization
 * table 0, and computes the standard luminance table for a quality to compare with. Image data is
 * not decoded.
 */
#include "jpeg_header.h"

namespace bl::test {

namespace {

// Maps the position in the file to the position in the 8x8 block, row by row: entry 2 belongs at
// index 8, the start of the second row.
constexpr int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int luminance_base[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// Reading past the end gives 0, so cut-off data needs no checks in the callers.
int byte_at(const QByteArray& data, qsizetype i)
{
    return i < data.size() ? static_cast<unsigned char>(data[i]) : 0;
}

void read_frame(const QByteArray& data, qsizetype at, jpeg_header& header)
{
    const int count = byte_at(data, at + 5);
    for (int i = 0; i < count; ++i) {
        // Three bytes per component: id, sampling factors, table number. A factor byte of 0x21
        // means 2 horizontal and 1 vertical.
        const qsizetype c = at + 6 + 3 * i;
        header.components.append({byte_at(data, c), byte_at(data, c + 1) >> 4, byte_at(data, c + 1) & 15});
    }
}

void read_tables(const QByteArray& data, qsizetype at, qsizetype end, jpeg_header& header)
{
    // One segment can hold several tables, each 65 bytes long, or 129 with 16-bit entries. Others
    // are skipped by size.
    while (at < end) {
        const int precision = byte_at(data, at) >> 4;
        const int id = byte_at(data, at) & 15;
        const int size = precision ? 2 : 1;
        if (id == 0) {
            QList<int> natural(64);
            for (int i = 0; i < 64; ++i) {
                const qsizetype e = at + 1 + i * size;
                natural[zigzag[i]] = size == 2 ? (byte_at(data, e) << 8 | byte_at(data, e + 1)) : byte_at(data, e);
            }
            header.luminance_table = natural;
        }
        at += 1 + 64 * size;
    }
}

} // namespace

jpeg_header jpeg_header::read(const QByteArray& jpeg)
{
    jpeg_header header;
    if (byte_at(jpeg, 0) != 0xFF || byte_at(jpeg, 1) != 0xD8)
        return header;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && byte_at(jpeg, at) == 0xFF) {
        const int marker = byte_at(jpeg, at + 1);
        const int length = byte_at(jpeg, at + 2) << 8 | byte_at(jpeg, at + 3);
        if (marker == 0xDA) // start of scan: the headers are over
            break;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            read_frame(jpeg, at + 4, header);
        if (marker == 0xDB)
            read_tables(jpeg, at + 4, at + 2 + length, header);
        // The length counts its own two bytes but not the marker, so a length of 67 moves on by
        // 69.
        at += 2 + length;
    }
    header.valid = !header.components.isEmpty();
    return header;
}

QList<int> jpeg_header::standard_luminance_table(int quality)
{
    // The quality must be above 0. At 75 the scale is 50 and base 16 becomes 850 / 100 = 8; at 100
    // the scale is 0 and the lower bound makes each entry 1.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    QList<int> table;
    for (int base : luminance_base)
        table.append(qBound(1, (base * scale + 50) / 100, 255));
    return table;
}

} // namespace bl::test
