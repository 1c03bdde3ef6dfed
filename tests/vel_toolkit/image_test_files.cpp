/*
 * Makes and reads back picture files for image tests: it runs the external exiftool program for
 * tags, paints and recognises a four-colour picture, and saves FreeImage bitmaps. quadrants() and
 * quadrant_letters() are counterparts: an upright picture reads "RGBW", so a turned or mirrored
 * one shows in the string. The two profile functions return bytes that fit the icc argument of
 * write_bitmap().
 */
#include "image_test_files.h"

#include "vel/image/adobe_rgb_profile.h"
#include "vel/image/icc_profile_bytes.h"

#include <QFile>
#include <QProcess>

#include <FreeImage.h>
#include <lcms2.h>

namespace image_test_files {

QString exiftool(const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/exiftool"), arguments);
    const bool finished = process.waitForFinished(60000);
    // Success takes a finish within 60 seconds, no crash and exit code 0. The output is returned
    // in either case, so an empty string alone does not tell a failure from a missing tag.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString exiftool_number(const QString& file, const QString& tag)
{
    return exiftool({QStringLiteral("-n"), QStringLiteral("-s3"), QLatin1Char('-') + tag, file});
}

QString exiftool_text(const QString& file, const QString& tag)
{
    return exiftool({QStringLiteral("-s3"), QLatin1Char('-') + tag, file});
}

QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            QRgb c = bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255)) : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0));
            image.setPixel(x, y, c);
        }
    }
    return image;
}

namespace {
char letter(QRgb c)
{
    // The threshold tolerates colours shifted by lossy compression: (230, 30, 20) still reads as
    // R, while grey at 128 gives K.
    const bool r = qRed(c) > 160, g = qGreen(c) > 160, b = qBlue(c) > 160;
    if (r && g && b)
        return 'W';
    if (r && !g && !b)
        return 'R';
    if (!r && g && !b)
        return 'G';
    if (!r && !g && b)
        return 'B';
    return 'K';
}
} // namespace

QString quadrant_letters(const QImage& image)
{
    const int w = image.width(), h = image.height();
    // Below 4 pixels a side, w / 4 is 0 and the sample would sit on the border.
    if (w < 4 || h < 4)
        return {};
    QString letters;
    // Reads the middle of each quadrant: a 100 x 60 image is sampled at (25, 15), (75, 15), (25,
    // 45) and (75, 45).
    for (const auto& [x, y] : {std::pair{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}})
        letters += QLatin1Char(letter(image.pixel(x, y)));
    return letters;
}

bool write_bitmap(FIBITMAP* bitmap, const QString& file, int format, int flags, const QByteArray& icc)
{
    if (!icc.isEmpty())
        FreeImage_CreateICCProfile(bitmap, const_cast<char*>(icc.constData()), long(icc.size()));
    return FreeImage_Save(FREE_IMAGE_FORMAT(format), bitmap, QFile::encodeName(file).constData(), flags);
}

QByteArray srgb_profile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    const QByteArray bytes = vel::icc_profile_bytes(profile);
    cmsCloseProfile(profile);
    return bytes;
}

QByteArray d65_header_profile()
{
    QByteArray bytes = vel::adobe_rgb_profile_bytes();
    if (bytes.size() < 80)
        return {};
    // D65 as s15.16: 0.9505, 1.0, 1.0890.
    const unsigned char d65[12] = {0x00, 0x00, 0xF3, 0x54, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x16, 0xC9};
    // The illuminant field of an ICC header starts at byte 68 and holds three big-endian numbers,
    // so the last byte written is 79. 0x0000F354 is 62292, and 62292 / 65536 = 0.9505.
    for (int i = 0; i < 12; ++i)
        bytes[68 + i] = char(d65[i]);
    return bytes;
}

} // namespace image_test_files
