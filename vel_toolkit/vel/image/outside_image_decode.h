#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;

namespace vel {

// Image bytes from outside the program (the clipboard, drops, a DAM's
// thumbnails) as a picture: only JPEG, PNG, WebP and TIFF, and only within the
// pixel cap and byte budget of the decoding limits (image_decode_guard.h).
// A null image otherwise, with why in refusal. Any thread; callers run it on a
// worker, as a large picture takes a while.
QImage decode_outside_image(const QByteArray& bytes, QString* refusal = nullptr);

// Whether a drop or the clipboard carries a picture of another program: bytes
// in an image type, which Qt itself would decode on the GUI thread without the
// pixel cap. A picture of this program comes as a decoded image instead.
bool carries_outside_image_bytes(const QMimeData& data);

// The bytes of the best image type taken from outside (PNG, JPEG, WebP,
// TIFF); empty when there are none.
QByteArray outside_image_bytes(const QMimeData& data);

} // namespace vel
