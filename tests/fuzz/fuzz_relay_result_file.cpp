// A relay result kept as the bytes it came in: the format guessed from the
// bytes names the file, which the real writer puts into the project folder.
// The file lies in the folder under that format's extension, and where the
// format is one the program takes from outside, the program's loader opens
// it at the size the guess saw, within the pixel cap, or refuses it.
#include "fuzz_support.h"

#include "app/ai_result_files.h"
#include "app/project_file_writer.h"

#include "vel/image/image_freeimage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    bl::fuzz::use_pixel_cap();
    const QByteArray bytes = bl::fuzz::bytes_of(data, size);
    QString format;
    if (!ai_result_files::image_bytes_format(bytes, &format))
        return 0;
    const QString folder = bl::fuzz::fresh_folder();
    const QString path =
        ai_result_files::result_file_path(folder, QStringLiteral("A fox 2026-01-01 10-00-00-000"), format);
    const QFileInfo file(path);
    BL_FUZZ_CHECK(file.absolutePath() == QFileInfo(folder).absoluteFilePath() && file.suffix() == format,
                  path);
    QString failed;
    BL_FUZZ_CHECK(project_file_writer::write_bytes_replacing_file(path, bytes, &failed), failed);

    static const QStringList outside = {"jpeg", "jpg", "png", "webp", "tiff", "tif"};
    if (!outside.contains(format))
        return 0;
    vel::image_freeimage image;
    image.load(path, {}, false);
    if (!image)
        return 0;
    bl::fuzz::check_pixel_cap(image.width(), image.height());
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    const QSize guessed = QImageReader(&buffer).size();
    BL_FUZZ_CHECK(!guessed.isValid() || guessed == QSize(image.width(), image.height()),
                  QStringLiteral("%1: %2 x %3, guessed %4 x %5")
                      .arg(format)
                      .arg(image.width())
                      .arg(image.height())
                      .arg(guessed.width())
                      .arg(guessed.height()));
    return 0;
}
