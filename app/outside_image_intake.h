#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class QMimeData;
class QObject;

// Pictures that come in by a drop or the clipboard.
namespace outside_image_intake {

// Whether the data carries a picture of another program: bytes in an image
// type, which Qt itself would decode on the GUI thread without the pixel cap.
// A picture of this program comes as a decoded image instead.
bool carries_image_bytes(const QMimeData& data);

// The bytes of the best image type the program takes (PNG, JPEG, WebP, TIFF);
// empty when there are none.
QByteArray taken_image_bytes(const QMimeData& data);

// Decodes on a worker within the decoding limits; done runs on the context's
// thread with the picture, or a null one and why. Nothing runs when the
// context is gone by then.
void decode(const QByteArray& bytes, QObject* context,
            std::function<void(const QImage& picture, const QString& refusal)> done);

// The picture as a PNG file through the atomic writer; false with why.
bool write_png(const QImage& picture, const QString& path, QString* reason);

} // namespace outside_image_intake
