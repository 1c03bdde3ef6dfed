#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class QObject;

// Pictures that come in by a drop or the clipboard.
namespace outside_image_intake {

// Decodes on a worker within the decoding limits; done runs on the context's
// thread with the picture, or a null one and why. Nothing runs when the
// context is gone by then.
void decode(const QByteArray& bytes, QObject* context,
            std::function<void(const QImage& picture, const QString& refusal)> done);

// The picture as a PNG file through the atomic writer; false with why.
bool write_png(const QImage& picture, const QString& path, QString* reason);

} // namespace outside_image_intake
