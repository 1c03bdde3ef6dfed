#include "pict_decode.h"

#include <QFile>

#include <FreeImage.h>

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

// Reads past the end a damaged picture may still make before the rest is given up.
constexpr qint64 reads_past_end = 4096;

struct counted_stream
{
    QByteArray bytes;
    qint64 position = 0;
    qint64 reads = 0;
    qint64 past_end = 0;
};

// The PICT plugin fails by throwing a message and catching it around its whole
// decode; a read that ends the decode fails the same way.
unsigned DLL_CALLCONV read_counted(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* s = static_cast<counted_stream*>(handle);
    const qint64 wanted = qint64(size) * qint64(count);
    const qint64 left = std::max<qint64>(0, s->bytes.size() - s->position);
    if (wanted > left)
        ++s->past_end;
    if (s->past_end > reads_past_end || ++s->reads > 8 * qint64(s->bytes.size()) + 65536)
        throw "the picture does not end";
    const qint64 taken = std::min(wanted, left);
    if (taken > 0)
        std::memcpy(buffer, s->bytes.constData() + s->position, size_t(taken));
    s->position += taken;
    return size == 0 ? 0 : unsigned(taken / size);
}

int DLL_CALLCONV seek_counted(fi_handle handle, long offset, int origin)
{
    auto* s = static_cast<counted_stream*>(handle);
    const qint64 base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? s->position : s->bytes.size();
    const qint64 target = base + offset;
    if (target < 0)
        return -1;
    s->position = target;
    return 0;
}

long DLL_CALLCONV tell_counted(fi_handle handle)
{
    return long(static_cast<counted_stream*>(handle)->position);
}

} // namespace

FIBITMAP* decode_pict_file(const QString& path, int flags)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    counted_stream stream{file.readAll()};
    FreeImageIO io{read_counted, nullptr, seek_counted, tell_counted};
    return FreeImage_LoadFromHandle(FIF_PICT, &io, &stream, flags);
}

} // namespace vel
