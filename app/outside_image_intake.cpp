/*
 * Decodes image bytes away from the GUI thread and stores pictures as PNG files. Both functions
 * report a failure as a text, beside a null picture or a false result.
 */
#include "outside_image_intake.h"

#include "vel/core/atomic_file_writer.h"
#include "vel/core/run_off_gui_thread.h"
#include "vel/core/write_failure.h"
#include "vel/image/outside_image_decode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

namespace outside_image_intake {

namespace {

// Carries the picture and the refusal text from the worker to done as one return value.
struct decoded_picture
{
    QImage image;
    QString refusal;
};

} // namespace

void decode(const QByteArray& bytes, QObject* context,
            std::function<void(const QImage& picture, const QString& refusal)> done)
{
    // The worker holds its own QByteArray, so the caller's may go away while decoding runs.
    vel::run_off_gui_thread(
        context,
        [bytes] {
            decoded_picture decoded;
            decoded.image = vel::decode_outside_image(bytes, &decoded.refusal);
            return decoded;
        },
        [done = std::move(done)](const decoded_picture& decoded) { done(decoded.image, decoded.refusal); });
}

bool write_png(const QImage& picture, const QString& path, QString* reason)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding goes to memory first, so a picture that cannot be encoded never touches the target
    // path.
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        *reason = QCoreApplication::translate("MainWindow", "The image could not be encoded.");
        return false;
    }
    // A temporary beside it first: the watched folder never sees half a file.
    vel::atomic_file_writer file(path);
    if (file.is_valid() && file.write(png) && file.commit())
        return true;
    *reason = vel::write_failure_reason(QFileInfo(path).absolutePath(), file.error_number(), png.size());
    return false;
}

} // namespace outside_image_intake
