/*
 * Lets FreeImage read and write a QByteArray as if it were a file. The handle passed to each
 * callback points to the stream, whose position all four share: reads and writes advance it, seeks
 * set it, and tell reports it.
 */
#include "qbytearray_io.h"

#include <cstring>

namespace vel {

namespace {

qbytearray_stream* stream_of(fi_handle handle)
{
    return static_cast<qbytearray_stream*>(handle);
}

unsigned DLL_CALLCONV read_proc(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    qbytearray_stream* s = stream_of(handle);
    // Zero or negative at or past the end, where a read then gives nothing.
    const qint64 available = qint64(s->data->size()) - s->position;
    if (size == 0 || count == 0 || available <= 0)
        return 0;
    const qint64 wanted = qint64(size) * qint64(count);
    if (available >= wanted) {
        std::memcpy(buffer, s->data->constData() + s->position, size_t(wanted));
        s->position += wanted;
        return count;
    }
    // Short read: copy what is left, report whole items only.
    std::memcpy(buffer, s->data->constData() + s->position, size_t(available));
    s->position += available;
    // With 10 bytes left and 3 items of 4 wanted, all 10 are copied and consumed, but 2 is
    // returned.
    return unsigned(available / size);
}

unsigned DLL_CALLCONV write_proc(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    qbytearray_stream* s = stream_of(handle);
    const qint64 length = qint64(size) * qint64(count);
    if (length == 0)
        return count;
    const qint64 end = s->position + length;
    const qint64 old_size = s->data->size();
    if (end > old_size) {
        // Grow to the write's end; a gap left by a seek past the end reads as zeros.
        s->data->resize(qsizetype(end));
        // resize leaves the new bytes uninitialised. With 10 bytes held, position 15 and 5 to
        // write, the array grows to 20 and bytes 10 to 14 are cleared here.
        if (s->position > old_size)
            std::memset(s->data->data() + old_size, 0, size_t(s->position - old_size));
    }
    std::memcpy(s->data->data() + s->position, buffer, size_t(length));
    s->position = end;
    return count;
}

int DLL_CALLCONV seek_proc(fi_handle handle, long offset, int origin)
{
    qbytearray_stream* s = stream_of(handle);
    qint64 target = offset;
    if (origin == SEEK_CUR)
        target += s->position;
    else if (origin == SEEK_END)
        target += s->data->size();
    if (target < 0)
        return -1;
    // There is no upper bound: the array grows only when something is written there.
    s->position = target;
    return 0;
}

long DLL_CALLCONV tell_proc(fi_handle handle)
{
    return long(stream_of(handle)->position);
}

} // namespace

void setQByteArrayIO(FreeImageIO* io, bool writable)
{
    io->read_proc = read_proc;
    io->write_proc = writable ? write_proc : nullptr;
    io->seek_proc = seek_proc;
    io->tell_proc = tell_proc;
}

} // namespace vel
