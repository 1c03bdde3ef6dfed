/*
 * Checks how pictures become JPEG bytes or base64 text for sending, and how received bytes become
 * 32-bit images again. Apart from the plain compositing arithmetic, each case passes a picture or
 * raw bytes through a sample_service together with a handle and a label, then looks at the result,
 * the handle's error state or the warnings. Where pixels are compared, one side of the trip is
 * Qt's own codec, so a mistake made alike in encoding and decoding can't cancel itself out. The
 * label prefixes error texts and becomes part of the dump file names.
 */
#include "bl_test_main.h"
#include "ai/image_transport.h"
#include "jpeg_header.h"
#include "sample_handle.h"
#include "test_files.h"

#include "vel/image/image_unified_freeimage.h"

#include <FreeImage.h>

#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vel::api_proxy;
using bl::test::sample_handle;
using bl::test::sample_service;
using image = vel::image_unified<vel::image_freeimage>;

// Qt Test finds the cases through the meta-object, so they must stay private slots. A slot ending
// in _data fills the table for the slot of the same name, which then runs once per row. Each case
// builds its own service and handle, so no error state is carried from one to the next.
class test_image_transport : public QObject {
    Q_OBJECT

private slots:
    void compose_over_white_data();
    void compose_over_white();
    void transparency_arrives_as_white();
    void jpeg_sampling_and_quality_data();
    void jpeg_sampling_and_quality();
    void decoded_rows_run_top_down_data();
    void decoded_rows_run_top_down();
    void embedded_profile_is_not_applied();
    void undecodable_data_data();
    void undecodable_data();
    void only_accepted_formats_within_cap_data();
    void only_accepted_formats_within_cap();
    void encoding_failure_is_labelled();
    void base64_round_trip_and_dumps();
};

namespace {

// A 32-bit image of the model: top half transparent red, bottom half opaque blue.
image half_transparent(int width, int height)
{
    // The red under alpha 0 is deliberate: if alpha were merely dropped instead of composed over
    // white, the top half would arrive red and the test would notice. With a height of 16, rows 0
    // to 7 are transparent and rows 8 to 15 are blue.
    image picture(width, height, false);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(picture.data_row(y));
        for (int x = 0; x < width; ++x)
            row[x] = y < height / 2 ? 0x00ff0000u : 0xff0000ffu;
    }
    return picture;
}

// A 24-bit image of the model with a grey ramp.
image rgb24(int width, int height)
{
    image picture;
    picture.bitmap = FreeImage_Allocate(width, height, 24);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = picture.data_row(y);
        // x counts bytes, not pixels, so the three channels of a pixel differ by 3 each. The cast
        // wraps values past 255: x + y = 86 gives 258, which is stored as 2.
        for (int x = 0; x < 3 * width; ++x)
            row[x] = static_cast<unsigned char>((x + y) * 3);
    }
    return picture;
}

// Reads four bytes as one 0xAARRGGBB number, so the picture has to be 32-bit; on a 24-bit row the
// index would land on the wrong bytes.
quint32 pixel(const image& picture, int x, int y)
{
    return reinterpret_cast<const quint32*>(picture.data_row(y))[x];
}

// Compares byte by byte, alpha included, because a difference of the whole numbers would say
// little: being off by 1 in red alone already changes the value by 65536.
bool near(quint32 actual, quint32 expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > tolerance)
            return false;
    }
    return true;
}

} // namespace

void test_image_transport::compose_over_white_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("expected_alpha");

    // The colour is dropped completely at alpha 0, so 30 gives 255 and not a mixture. In every row
    // the resulting alpha is 255, as the pixel is opaque once white lies behind it.
    QTest::newRow("transparent becomes white") << 0 << 30 << 255 << 255;
    QTest::newRow("opaque unchanged") << 255 << 30 << 30 << 255;
    QTest::newRow("alpha 128, c 255") << 128 << 255 << 255 << 255;
    QTest::newRow("alpha 128, c 200") << 128 << 200 << 227 << 255; // 200 * 128 / 255 + 127
    QTest::newRow("alpha 128, c 100") << 128 << 100 << 177 << 255;
    QTest::newRow("alpha 128, c 1") << 128 << 1 << 127 << 255;
    // Float arithmetic truncated: 0.498039186 * 255 lands just below 127.
    QTest::newRow("alpha 128, c 0") << 128 << 0 << 126 << 255;
    // White contributes (1 - 1/255) * 255 = 254 here, and black adds nothing.
    QTest::newRow("alpha 1, c 0") << 1 << 0 << 254 << 255;
    QTest::newRow("alpha 254 is below the opaque threshold") << 254 << 0 << 0 << 255;
}

void test_image_transport::compose_over_white()
{
    QFETCH(int, alpha);
    QFETCH(int, colour);
    QFETCH(int, expected);
    QFETCH(int, expected_alpha);

    // Bytes are in blue, green, red, alpha order. The three colours get the same value, so one
    // expected number serves for all of them; alpha is the fourth byte and is checked on its own.
    unsigned char bgra[4] = {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour),
                             static_cast<unsigned char>(colour), static_cast<unsigned char>(alpha)};
    image_transport::compose_over_white(bgra);
    QCOMPARE(int(bgra[0]), expected);
    QCOMPARE(int(bgra[1]), expected);
    QCOMPARE(int(bgra[2]), expected);
    QCOMPARE(int(bgra[3]), expected_alpha);
}

void test_image_transport::transparency_arrives_as_white()
{
    sample_service service;
    auto* handle = new sample_handle(&service);
    const image source = half_transparent(32, 16);

    const auto jpeg = service.encode_image_binary(handle, source, "main", true);
    QVERIFY(jpeg);
    const QImage sent = QImage::fromData(*jpeg, "JPG"); // read back by another decoder
    QCOMPARE(sent.size(), QSize(32, 16));
    // Both samples lie several rows away from the edge between rows 7 and 8, and the tolerance of
    // 6 absorbs JPEG loss. The expected values carry alpha ff because a JPEG has no alpha and
    // QImage reports its pixels as opaque.
    QVERIFY(near(sent.pixel(8, 2), 0xffffffffu, 6));
    QVERIFY(near(sent.pixel(8, 13), 0xff0000ffu, 6));
    QCOMPARE(pixel(source, 8, 2), 0x00ff0000u); // the caller's image stays as it was
    QVERIFY(handle->success);
}

void test_image_transport::jpeg_sampling_and_quality_data()
{
    QTest::addColumn<bool>("base_image");
    QTest::addColumn<bool>("with_alpha");
    QTest::addColumn<int>("luma_h");

    // The base image keeps more colour detail than a reference: a luma factor of 2 means one
    // colour sample for two pixels in a row, a factor of 4 one for four. Both depths are listed
    // because the 32-bit source brings alpha along and must still end up with the same sampling.
    QTest::newRow("base image 24-bit: 4:2:2") << true << false << 2;
    QTest::newRow("reference 24-bit: 4:1:1") << false << false << 4;
    QTest::newRow("base image 32-bit: 4:2:2") << true << true << 2;
    QTest::newRow("reference 32-bit: 4:1:1") << false << true << 4;
}

void test_image_transport::jpeg_sampling_and_quality()
{
    QFETCH(bool, base_image);
    QFETCH(bool, with_alpha);
    QFETCH(int, luma_h);

    sample_service service;
    auto* handle = new sample_handle(&service);
    const image source = with_alpha ? half_transparent(40, 24) : rgb24(40, 24);
    const auto jpeg = service.encode_image_binary(handle, source, "image", base_image);
    QVERIFY(jpeg);

    const auto header = bl::test::jpeg_header::read(*jpeg);
    QVERIFY(header.valid);
    // The count comes first because a failed QCOMPARE leaves the function, which keeps the
    // indexing below within the list.
    QCOMPARE(header.components.size(), 3);
    QCOMPARE(header.components[0].h, luma_h);
    // A vertical factor of 1 for luma and for both colour components means that colour is thinned
    // out only along the row, never between rows.
    QCOMPARE(header.components[0].v, 1);
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(header.components[i].h, 1);
        QCOMPARE(header.components[i].v, 1);
    }
    // A JPEG file does not store its quality as a number, so the quality of 85 is recognised by
    // its luminance quantisation table.
    QCOMPARE(header.luminance_table, bl::test::jpeg_header::standard_luminance_table(85));
}

void test_image_transport::decoded_rows_run_top_down_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("qimage_format");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<quint32>("top");
    QTest::addColumn<quint32>("bottom");

    // The alpha of 80 must survive unchanged: composing over white belongs to sending, not to
    // decoding. PNG is lossless, hence the tolerance of 0, while the JPEG row allows 8.
    QTest::newRow("PNG with alpha") << QByteArray("PNG") << int(QImage::Format_ARGB32) << 0 << 0x80ff0000u << 0xff00ff00u;
    QTest::newRow("PNG 24-bit gets opaque alpha") << QByteArray("PNG") << int(QImage::Format_RGB888) << 0
                                                  << 0xffff0000u << 0xff00ff00u;
    QTest::newRow("JPEG") << QByteArray("JPG") << int(QImage::Format_RGB32) << 8 << 0xffff0000u << 0xff00ff00u;
}

void test_image_transport::decoded_rows_run_top_down()
{
    QFETCH(QByteArray, format);
    QFETCH(int, qimage_format);
    QFETCH(int, tolerance);
    QFETCH(quint32, top);
    QFETCH(quint32, bottom);

    QImage picture(24, 16, QImage::Format_ARGB32);
    // The whole picture gets the bottom colour first, then rows 0 to 7 of 16 are painted over with
    // the top colour. Different halves are what makes a vertical flip visible.
    picture.fill(QColor::fromRgba(bottom));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            picture.setPixel(x, y, top);
    const QByteArray bytes =
        bl::test::encoded(picture.convertToFormat(QImage::Format(qimage_format)), format.constData(), 100);

    sample_service service;
    auto* handle = new sample_handle(&service);
    const auto decoded = service.decode_image_binary(handle, bytes, "result");
    QVERIFY(decoded);
    QCOMPARE(FreeImage_GetBPP(decoded->bitmap), 32u);
    // FreeImage itself keeps the lowest row first in memory. Without a correction row 2 would hold
    // the bottom colour and row 13 the top one, so both checks would fail.
    QVERIFY2(near(pixel(*decoded, 12, 2), top, tolerance), qPrintable(QString::number(pixel(*decoded, 12, 2), 16)));
    QVERIFY2(near(pixel(*decoded, 12, 13), bottom, tolerance), qPrintable(QString::number(pixel(*decoded, 12, 13), 16)));
    QVERIFY(decoded->exif_tags.isEmpty());
    QVERIFY(!decoded->is_jpeg && !decoded->is_tiff && !decoded->is_raw);
}

void test_image_transport::embedded_profile_is_not_applied()
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 40));
    // setColorSpace only attaches the profile and leaves the pixel values alone, so the file holds
    // 200, 60, 40 labelled as Adobe RGB.
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QByteArray jpeg = bl::test::encoded(picture, "JPG", 100);
    QVERIFY(QImage::fromData(jpeg).colorSpace().isValid()); // the profile is in the file

    sample_service service;
    auto* handle = new sample_handle(&service);
    const auto decoded = service.decode_image_binary(handle, jpeg, "result");
    QVERIFY(decoded);
    // 0xffc83c28 is 200, 60, 40 again. A conversion from Adobe RGB to sRGB would shift the
    // numbers; the tolerance of 4 is there for JPEG loss.
    QVERIFY(near(pixel(*decoded, 8, 8), 0xffc83c28u, 4));
    QVERIFY(!decoded->profile);
}

void test_image_transport::undecodable_data_data()
{
    QTest::addColumn<bool>("base64");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("warning");

    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(90);

    // An error of 0 marks input that yields no image and a warning but leaves the handle without
    // an error: the 8-bit grey PNG and the text outside the base64 alphabet. The other rows put
    // the handle into error -89.
    QTest::newRow("unknown format") << false << QByteArray("certainly not an image") << -89
                                    << "FreeImage failed to load image data";
    QTest::newRow("empty bytes") << false << QByteArray() << -89 << "Binary data is empty";
    QTest::newRow("grey PNG") << false << bl::test::encoded(grey, "PNG", 100) << 0
                              << "Unsupported BPP value: 8";
    QTest::newRow("empty base64") << true << QByteArray() << -89 << "Encoded data is empty";
    QTest::newRow("base64 outside the alphabet") << true << QByteArray("!!!!****") << 0 << "Failed to decode base64";
    QTest::newRow("base64 of unknown bytes") << true << QByteArray("bm90IGFuIGltYWdl") << -89
                                             << "FreeImage failed to load image data";
}

void test_image_transport::undecodable_data()
{
    QFETCH(bool, base64);
    QFETCH(QByteArray, data);
    QFETCH(int, error);
    QFETCH(QString, warning);

    sample_service service;
    auto* handle = new sample_handle(&service);
    QSignalSpy finished(handle, &sample_handle::finished);
    // ignoreMessage is also a check, since Qt Test fails the case if the announced message never
    // comes. It has to be called before the decoding that logs it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    if (error != 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Setting handle .* to error state, code=-89, .*"));
    const auto decoded = base64 ? service.decode_image_base64(handle, data, "thumbnail")
                                : service.decode_image_binary(handle, data, "thumbnail");
    QVERIFY(!decoded);
    QCOMPARE(int(handle->error), error);
    // finished is emitted exactly once when the handle goes into error, and not at all when the
    // error stays 0.
    QCOMPARE(finished.size(), error != 0 ? 1 : 0);
    QCOMPARE(handle->error_text,
        error != 0 ? QString("thumbnail: An internal error happened: Image couldn't be decoded") : QString());
}

void test_image_transport::only_accepted_formats_within_cap_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<double>("cap_megapixels");
    QTest::addColumn<bool>("decoded");

    // The picture used has 20 * 20 = 400 pixels, which is 0.0004 megapixels. A cap of exactly that
    // size still lets it pass, while 0.0003 refuses it. The BMP row has a cap far above the
    // picture, so only the format can be the reason for its refusal.
    QTest::newRow("PNG within the cap") << QByteArray("PNG") << 0.0004 << true;
    QTest::newRow("PNG above the cap") << QByteArray("PNG") << 0.0003 << false;
    QTest::newRow("JPEG above the cap") << QByteArray("JPG") << 0.0003 << false;
    QTest::newRow("BMP is not taken from the relay") << QByteArray("BMP") << 200.0 << false;
}

void test_image_transport::only_accepted_formats_within_cap()
{
    QFETCH(QByteArray, format);
    QFETCH(double, cap_megapixels);
    QFETCH(bool, decoded);

    QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, cap_megapixels);
    QImage picture(20, 20, QImage::Format_RGB32); // 400 pixels
    picture.fill(Qt::darkCyan);
    sample_service service;
    auto* handle = new sample_handle(&service);
    if (!decoded) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused image data .*"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Setting handle .*"));
        QTest::ignoreMessage(QtWarningMsg, "FreeImage failed to load image data");
    }
    const auto result =
        service.decode_image_binary(handle, bl::test::encoded(picture, format.constData(), 100), "result");
    // The setting goes away before the comparisons, because a failing QCOMPARE returns at once and
    // would leave the tiny cap in force for later decoding.
    QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key);
    QCOMPARE(bool(result), decoded);
    QCOMPARE(int(handle->error), decoded ? 0 : -89);
}

void test_image_transport::encoding_failure_is_labelled()
{
    sample_service service;
    auto* handle = new sample_handle(&service);
    QSignalSpy finished(handle, &sample_handle::finished);
    QTest::ignoreMessage(QtWarningMsg, "FreeImage failed so save image data");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Setting handle .* to error state, code=-90, .*"));
    // A default-built image has no picture to encode. The result is empty and the handle gets -90,
    // as opposed to -89 for decoding, with the label put in front of the error text.
    QVERIFY(!service.encode_image_base64(handle, image(), "reference image 2", false));
    QCOMPARE(int(handle->error), -90);
    QCOMPARE(handle->error_text, QString("reference image 2: An internal error happened: Image couldn't be encoded"));
    QCOMPARE(finished.size(), 1);
}

void test_image_transport::base64_round_trip_and_dumps()
{
    // Declared before the service, the directory is destroyed after it, so it exists for as long
    // as the service may write there.
    QTemporaryDir dumps;
    QVERIFY(dumps.isValid());
    sample_service service;
    service.debug_data_dir = dumps.path();
    auto* handle = new sample_handle(&service);
    // Dump names start with the handle's address in hexadecimal, without a 0x prefix, followed by
    // an underscore, the label and an extension.
    const QString address = QString::number(quintptr(handle), 16);

    const auto text = service.encode_image_base64(handle, rgb24(20, 10), "main", true);
    QVERIFY(text);
    QFile jpeg_dump(QDir(dumps.path()).filePath(address + "_main.jpg"));
    QVERIFY(jpeg_dump.open(QIODevice::ReadOnly));
    // The dump must hold the very bytes that were sent, so encoding the file again has to give the
    // same text.
    QCOMPARE(*text, QString::fromLatin1(jpeg_dump.readAll().toBase64()));

    const auto decoded = service.decode_image_base64(handle, text->toLatin1(), "result");
    QVERIFY(decoded);
    QCOMPARE(decoded->width(), 20);
    QCOMPARE(decoded->height(), 10);
    QVERIFY(QFile::exists(QDir(dumps.path()).filePath(address + "_result.jpg")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Setting handle .*"));
    QTest::ignoreMessage(QtWarningMsg, "FreeImage failed to load image data");
    // Data that can't be decoded is dumped as well, and since its format isn't recognised it gets
    // the extension bin.
    service.decode_image_binary(handle, "junk", "unknown");
    QVERIFY(QFile::exists(QDir(dumps.path()).filePath(address + "_unknown.bin")));
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it.
BL_TEST_GUILESS_MAIN(test_image_transport)
#include "test_image_transport.moc"
