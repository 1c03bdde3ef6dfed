#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vel {

// Image bytes from outside the program (the clipboard, drops, a DAM's
// thumbnails) as a picture: only JPEG, PNG, WebP and TIFF, and only within the
// pixel cap and byte budget of the decoding limits (image_decode_guard.h).
// A null image otherwise, with why in refusal. Any thread; callers run it on a
// worker, as a large picture takes a while.
QImage decode_outside_image(const QByteArray& bytes, QString* refusal = nullptr);

} // namespace vel
