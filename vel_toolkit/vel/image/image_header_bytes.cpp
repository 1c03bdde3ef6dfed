/*
 * Reads exact byte ranges and integers from a seekable device. A failed range check, seek or read
 * clears ok_ for good, so a caller can make several reads and test ok() once.
 */
#include "image_header_bytes.h"

#include <QIODevice>

namespace vel {

// The size is read once: a walk over a GIF's blocks asks for it at every block.
image_header_bytes::image_header_bytes(QIODevice& device) : device_(device), size_(device.size()) {}

qint64 image_header_bytes::size() const
{
    return size_;
}

QByteArray image_header_bytes::at(qint64 offset, qint64 count) const
{
    // Comparing with size_ - offset avoids the sum offset + count, which could overflow on a huge
    // count.
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset ||
        !device_.seek(offset)) {
        ok_ = false;
        return {};
    }
    QByteArray bytes = device_.read(count);
    if (bytes.size() != count) {
        ok_ = false;
        return {};
    }
    return bytes;
}

quint64 image_header_bytes::number(qint64 offset, int width, bool big_endian) const
{
    const QByteArray bytes = at(offset, width);
    return bytes.isEmpty() ? 0 : read_number(bytes, 0, width, big_endian);
}

quint64 read_number(const QByteArray& bytes, qsizetype at, int width, bool big_endian)
{
    if (at < 0 || width < 1 || width > 8 || at + width > bytes.size())
        return 0;
    quint64 value = 0;
    for (int i = 0; i < width; ++i) {
        // Most significant byte first: bytes 01 02 give 258 as big-endian and 513 as
        // little-endian.
        const quint64 byte = quint8(bytes[at + (big_endian ? i : width - 1 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

} // namespace vel
