#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace vel {

// Random reads from image bytes or an open file, for looking at a header
// before any decoder is asked.
class image_header_bytes
{
public:
    explicit image_header_bytes(QIODevice& device);

    qint64 size() const;

    // Exactly `count` bytes from `offset`, or empty when the data ends first.
    QByteArray at(qint64 offset, qint64 count) const;

    // An unsigned integer of `width` bytes (1 to 8) at `offset`; 0 past the
    // end, and `ok` turns false from then on.
    quint64 number(qint64 offset, int width, bool big_endian) const;

    bool ok() const { return ok_; }

private:
    QIODevice& device_;
    const qint64 size_;
    mutable bool ok_ = true;
};

// An unsigned integer of `width` bytes at `at` in `bytes`; 0 past the end.
quint64 read_number(const QByteArray& bytes, qsizetype at, int width, bool big_endian);

} // namespace vel
