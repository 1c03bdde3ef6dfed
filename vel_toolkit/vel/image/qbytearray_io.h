#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <FreeImage.h>

namespace vel {

// Stream handle for FreeImage's I/O callbacks over a QByteArray; owned by the
// caller and passed to FreeImage as the fi_handle.
struct qbytearray_stream
{
    QByteArray* data = nullptr;
    qint64 position = 0;
};

// Fills io with read, seek and tell callbacks over a qbytearray_stream, and the
// write callback only when writable (else null).
void setQByteArrayIO(FreeImageIO* io, bool writable);

} // namespace vel
