/*
 * Checks picture cropping, padding, labelling and blending, the preparation of reference images,
 * and the naming of result files, using small synthetic images whose expected pixels can be worked
 * out by hand. The helpers at the top build inputs and decode outputs: positions() stores a
 * pixel's column in its colour and x_of() reads it back, so a crop is judged by where its pixels
 * came from. Slots ending in _data supply rows that Qt Test feeds to the slot of the same name
 * without that suffix, one run per row. The class holds no state, so the slots may run in any
 * order.
 */
#include "bl_test_main.h"

#include "app/ai_result_files.h"
#include "app/image_replace_area_blend.h"
#include "app/picture_operations.h"
#include "rect_close.h"
#include "app/reference_image_preparation.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using image = picture_operations::image;
using vel::api_proxy::ai_model_info;

namespace {

image solid(int w, int h, std::uint32_t colour)
{
    return image(vel::image_freeimage(w, h, vel::pixel_argb(colour)));
}

// Blue byte = x mod 256, green = x / 256, red = y mod 256: a pixel names its position.
image positions(int w, int h)
{
    image img = solid(w, h, 0xFF000000u);
    // Green and blue together can hold columns up to 65535, but red wraps after 256 rows, so rows
    // of taller images are not unique.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.get(x, y) = vel::pixel_argb(0xFF000000u | std::uint32_t(y % 256) << 16 |
                                            std::uint32_t(x / 256) << 8 | std::uint32_t(x % 256));
    return img;
}

// Reverses the column part of positions(): column 749 is stored as green 2 and blue 237, and 2 *
// 256 + 237 gives 749 again. Red is ignored, so a check through this helper says nothing about the
// row.
int x_of(const image& img, int x, int y)
{
    const std::uint32_t p = img.get(x, y);
    return int((p >> 8) & 0xFF) * 256 + int(p & 0xFF);
}

// Padding is told apart by being opaque, neutral grey with a level from 0x10 to 0x19. The fill
// 0xFF336699 fails because its channels differ, so picture and padding cannot be confused in the
// tests that use it.
bool is_noise(std::uint32_t p)
{
    const std::uint32_t g = p & 0xFF;
    return (p >> 24) == 0xFF && g >= 0x10 && g <= 0x19 && ((p >> 8) & 0xFF) == g && ((p >> 16) & 0xFF) == g;
}

ai_model_info edge_limited(int edge)
{
    ai_model_info m;
    m.edge_length_limit = edge;
    // This cap is far above the images used here (1024x1024 is only 2^20 pixels), which leaves the
    // edge length as the limit that takes effect.
    m.pixel_count_limit = 1 << 30;
    return m;
}

// The default crop covers the whole picture in relative units, so tests that are not about
// cropping can leave it out.
vel::reference_image_entry entry(const image& img, QRectF crop = QRectF(0, 0, 1, 1))
{
    vel::reference_image_entry e;
    e.image = img;
    e.rect_crop.relative = true;
    e.rect_crop.rect = crop;
    return e;
}

QSize size_of(const image& img)
{
    return QSize(img.width(), img.height());
}

} // namespace

class test_picture_operations : public QObject
{
    Q_OBJECT

private slots:
    void crop_cuts_in_whole_pixels()
    {
        // A quarter of 1000 columns is 250 and half is 500, so the cut must run from source column
        // 250 to 749; both ends are checked.
        const image cut = picture_operations::crop_normalised(positions(1000, 800), QRectF(0.25, 0, 0.5, 1));
        QCOMPARE(size_of(cut), QSize(500, 800));
        QCOMPARE(x_of(cut, 0, 0), 250);
        QCOMPARE(x_of(cut, 499, 799), 749);
        // The rectangle spans columns 90 to 109 of a picture 100 wide. Column 19 of the cut would
        // be source column 109, beyond the edge, and must be opaque black: the cut keeps its
        // requested width instead of shrinking to the part that exists.
        const image outside =
            picture_operations::crop_normalised(positions(100, 100), QRectF(0.9, 0, 0.2, 1));
        QCOMPARE(std::uint32_t(outside.get(19, 0)), 0xFF000000u);
    }

    void center_crop_data()
    {
        QTest::addColumn<int>("aw");
        QTest::addColumn<int>("ah");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("left");
        // Of 1600 columns 900 stay, and the 700 removed are split evenly, so the first one kept is
        // 350.
        QTest::newRow("1:1 of 1600x900") << 1 << 1 << QSize(900, 900) << 350;
        QTest::newRow("16:9 copy") << 16 << 9 << QSize(1600, 900) << 0;
        // A ratio with a zero term describes no shape, so the picture must come back uncut.
        QTest::newRow("term 0 copy") << 0 << 1 << QSize(1600, 900) << 0;
        // The ratio is wider than the picture, so the height gives way: 1600 * 9 / 32 = 450. Left
        // stays 0 because no columns are removed.
        QTest::newRow("32:9 cuts rows") << 32 << 9 << QSize(1600, 450) << 0;
    }
    void center_crop()
    {
        QFETCH(int, aw);
        QFETCH(int, ah);
        QFETCH(QSize, size);
        QFETCH(int, left);
        const image cut = picture_operations::center_crop_to_aspect_ratio(positions(1600, 900), aw, ah);
        QCOMPARE(size_of(cut), size);
        QCOMPARE(x_of(cut, 0, 0), left);
    }

    void true_size_truncates_the_selection()
    {
        // The fractions are picked so that truncating and rounding differ: 640.7 must become 640,
        // not 641.
        const QRectF selection(10.3, 20.9, 640.7, 480.2);
        QCOMPARE(size_of(picture_operations::true_size_result(solid(1280, 960, 0xFF336699u), selection)),
                 QSize(640, 480));
        // A square source does not have the selection's 4:3 shape, yet the result still takes the
        // selection's size.
        QCOMPARE(size_of(picture_operations::true_size_result(solid(1000, 1000, 0xFF336699u), selection)),
                 QSize(640, 480));
    }

    void padding_centres_on_noise()
    {
        // The margins are (120 - 100) / 2 = 10 columns and (100 - 50) / 2 = 25 rows, so the
        // picture fills columns 10 to 109 and rows 25 to 74. The checks below sit on both sides of
        // those borders.
        const image padded = picture_operations::expand_centered_image(solid(100, 50, 0xFF336699u), 120, 100);
        QCOMPARE(size_of(padded), QSize(120, 100));
        QCOMPARE(std::uint32_t(padded.get(10, 25)), 0xFF336699u);
        QCOMPARE(std::uint32_t(padded.get(109, 74)), 0xFF336699u);
        QVERIFY(is_noise(padded.get(9, 25)));
        QVERIFY(is_noise(padded.get(60, 24)));
        QVERIFY(is_noise(padded.get(60, 75)));
        QCOMPARE(std::uint32_t(padded.get(5, 5)), std::uint32_t(padded.get(5, 5 + 64))); // tiled
        QVERIFY(padded.exif_tags.isEmpty());

        // A target smaller than the picture must neither shrink nor cut it.
        const image same = picture_operations::expand_centered_image(positions(60, 40), 10, 10);
        QCOMPARE(size_of(same), QSize(60, 40));
        QCOMPARE(x_of(same, 59, 0), 59);
    }

    void label_is_drawn_at_half_strength()
    {
        // Mid grey leaves room for both lighter and darker label pixels. Half-strength white gives
        // about 0xBF and half-strength black 0x40, which lie clearly outside the 0x70 to 0x90 band
        // counted as background.
        image picture = solid(300, 120, 0xFF808080u);
        picture_operations::add_reference_text(picture, 1, 20);
        int brighter = 0;
        int darker = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 150; ++x) {
                const int g = int(picture.get(x, y) & 0xFF);
                brighter += g > 0x90;
                darker += g < 0x70;
                QVERIFY(g < 0xE0); // white over grey at half strength stays below white
            }
        QVERIFY(brighter > 20);
        QVERIFY(darker > 20);
        QCOMPARE(std::uint32_t(picture.get(299, 119)), 0xFF808080u);

        // With the same arguments a picture this small gets no label, not even a clipped piece of
        // one, so its whole area is compared.
        image tiny = solid(30, 12, 0xFF808080u);
        picture_operations::add_reference_text(tiny, 1, 20);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(std::uint32_t(tiny.get(x, y)), 0xFF808080u);
    }

    void reference_padded_to_the_main_ratio()
    {
        // Fitting 2000x1000 to an edge of 1024 gives 1024x512. Padding that to the main image's
        // 1:1 adds 256 rows above and below, so the picture occupies rows 256 to 767.
        const image ref = solid(2000, 1000, 0xFF336699u);
        const auto r = reference_image_preparation::getReferenceImages(
            edge_limited(1024), true, QSize(1024, 1024), {entry(ref)}, false, {0, 0});
        QVERIFY(r.ok);
        QVERIFY(r.expanded);
        QCOMPARE(r.entries.size(), 1);
        const image& out = r.entries[0].image;
        QCOMPARE(size_of(out), QSize(1024, 1024));
        QVERIFY(is_noise(out.get(512, 255)));
        QVERIFY(is_noise(out.get(512, 768)));
        QCOMPARE(std::uint32_t(out.get(1000, 767)), 0xFF336699u);
        // the label sits on the picture, not on the padding
        bool labelled = false;
        // The picture is one flat colour, so a single differing pixel near its top left corner
        // proves that a label was drawn there.
        for (int y = 256; y < 300 && !labelled; ++y)
            for (int x = 0; x < 100 && !labelled; ++x)
                labelled = std::uint32_t(out.get(x, y)) != 0xFF336699u;
        QVERIFY(labelled);
        for (int x = 0; x < 100; ++x)
            QVERIFY(is_noise(out.get(x, 250)));
    }

    void without_main_image_data()
    {
        QTest::addColumn<bool>("expand");
        QTest::addColumn<QSize>("size");
        QTest::newRow("expansion off: nothing padded") << false << QSize(300, 100);
        QTest::newRow("expansion on: padded to 1:1") << true << QSize(300, 300);
    }
    void without_main_image()
    {
        QFETCH(bool, expand);
        QFETCH(QSize, size);
        // The size -1x-1 stands for no main image. The 1:1 ratio is passed in both rows, so the
        // flag alone decides whether padding happens.
        const auto r = reference_image_preparation::getReferenceImages(
            edge_limited(2048), false, QSize(-1, -1), {entry(solid(300, 100, 0xFF336699u))}, expand, {1, 1});
        QVERIFY(r.ok);
        QCOMPARE(r.expanded, expand);
        QCOMPARE(size_of(r.entries[0].image), size);
    }

    void crop_then_fit_without_main_image()
    {
        // Cropping must come before fitting: the crop gives 500x800, and scaling 800 down to 256
        // makes the width 160. Fitting first would leave a result only 128 wide.
        const auto r = reference_image_preparation::getReferenceImages(
            edge_limited(256), false, QSize(-1, -1), {entry(positions(1000, 800), QRectF(0.25, 0, 0.5, 1))},
            false, {0, 0});
        QVERIFY(r.ok);
        QCOMPARE(size_of(r.entries[0].image), QSize(160, 256));
    }

    void a_failed_check_sends_nothing_data()
    {
        QTest::addColumn<QSize>("main");
        QTest::addColumn<QSize>("second");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The first reference is valid in this test, so the message has to carry the number of the
        // second one.
        QTest::newRow("reference too small")
            << QSize(-1, -1) << QSize(15, 400) << "Reference Image Size Error"
            << "Reference image 2 size is too small. Minimum size is 16x16 pixels, but Reference image 2 is "
               "15x400 "
               "pixels.";
        QTest::newRow("main image too small")
            << QSize(10, 10) << QSize(100, 100) << "Image Size Error"
            << "Main image size is too small. Minimum size is 16x16 pixels, but Main image is 10x10 pixels.";
        QTest::newRow("main image too wide") << QSize(1000, 200) << QSize(100, 100) << "Aspect Ratio Error"
                                             << "Main image aspect ratio is too large. Maximum aspect ratio "
                                                "is 4.00:1, but Main image aspect ratio is "
                                                "5.00:1.";
    }
    void a_failed_check_sends_nothing()
    {
        QFETCH(QSize, main);
        QFETCH(QSize, second);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ai_model_info model = edge_limited(2048);
        model.aspect_ratio_max = 4.0f;
        const auto r = reference_image_preparation::getReferenceImages(
            model, false, main,
            {entry(solid(200, 200, 0xFF000000u)), entry(solid(second.width(), second.height(), 0))}, false,
            {0, 0});
        QVERIFY(!r.ok);
        // The valid first reference must not be handed back either; a failure empties the whole
        // list.
        QVERIFY(r.entries.isEmpty());
        QCOMPARE(r.errorTitle, title);
        QCOMPARE(r.errorText, text);
    }

    void replace_blend_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("grey");
        const QRect inner(2, 2, 16, 16);
        // Inside this area the weight of the source grows with the distance to the nearest edge
        // and is full from 6 pixels on. Column 2 is at distance 0 and gives 0, column 5 at
        // distance 3 gives 3 / 6 * 255, rounded to 128, and column 9 at distance 7 gives 255.
        QTest::newRow("edge of the area keeps the target") << inner << QPoint(2, 9) << 0;
        QTest::newRow("half way through the feather") << inner << QPoint(5, 9) << 128;
        QTest::newRow("inside the feather") << inner << QPoint(9, 9) << 255;
        QTest::newRow("outside the area") << inner << QPoint(1, 9) << 0;
        // left, top and bottom lie on the image border: no feather there
        const QRect border(0, 0, 10, 20);
        QTest::newRow("image border not feathered") << border << QPoint(0, 10) << 255;
        // The last column of this area is 9, so column 6 is 3 pixels from the only edge that is
        // feathered.
        QTest::newRow("inner edge still feathered") << border << QPoint(6, 10) << 128;
        QTest::newRow("corner on the border") << border << QPoint(0, 0) << 255;
    }
    void replace_blend()
    {
        QFETCH(QRect, rect);
        QFETCH(QPoint, pixel);
        QFETCH(int, grey);
        image target = solid(20, 20, 0xFF000000u);
        // White blended over black makes the resulting grey level equal to the blend weight.
        image_replace_area_blend(target, solid(20, 20, 0xFFFFFFFFu), QPoint(0, 0), rect);
        const std::uint32_t p = target.get(pixel.x(), pixel.y());
        QCOMPARE(int(p & 0xFF), grey);
        QCOMPARE(p >> 24, 0xFFu);
    }

    void replace_blend_places_the_source()
    {
        // The offset and the area are both in target coordinates: the source's first pixel lands
        // on 10,10, and columns 9 and 20 are the first ones outside.
        image target = solid(30, 30, 0xFF000000u);
        image_replace_area_blend(target, solid(10, 10, 0xFFFFFFFFu), QPoint(10, 10), QRect(10, 10, 10, 10));
        QCOMPARE(int(target.get(9, 15) & 0xFF), 0);
        QCOMPARE(int(target.get(15, 15) & 0xFF), 170); // 4 of 6 px from the nearest edge
        QCOMPARE(int(target.get(20, 15) & 0xFF), 0);
    }

    void replace_request_area_data()
    {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<int>("rw");
        QTest::addColumn<int>("rh");
        QTest::addColumn<QRectF>("expected");
        // Adding 25 on each side turns 100x100 at 10,10 into 150x150 at -15,-15. The result may
        // reach negative coordinates; it is not clipped at zero.
        QTest::newRow("grown by 25, 1:1") << QRectF(10, 10, 100, 100) << 1 << 1 << QRectF(-15, -15, 150, 150);
        QTest::newRow("wider ratio grows the width")
            << QRectF(10, 10, 100, 100) << 16 << 9
            << QRectF(-15 - (150 * 16.0 / 9 - 150) / 2, -15, 150 * 16.0 / 9, 150);
        // Growing gives 150x350. The 200 missing columns are added half on each side, which moves
        // the left edge from -25 to -125.
        QTest::newRow("narrow area grows the width")
            << QRectF(0, 0, 100, 300) << 1 << 1 << QRectF(-125, -25, 350, 350);
        QTest::newRow("wide area grows the height")
            << QRectF(0, 0, 300, 100) << 1 << 1 << QRectF(-25, -125, 350, 350);
    }
    void replace_request_area()
    {
        QFETCH(QRectF, selection);
        QFETCH(int, rw);
        QFETCH(int, rh);
        QFETCH(QRectF, expected);
        ai_model_info model;
        // A single allowed ratio leaves nothing to choose, so the expected rectangle follows from
        // the growth and this ratio alone.
        model.edit_ratios = {{rw, rh}};
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        const QRectF got = ::replace_request_area(selection, model);
        QVERIFY2(rect_close(got, expected, 0.01), qPrintable(rect_text(got)));
    }

    void result_names()
    {
        // Both stamps begin with a space, so they are appended to a name without a separator.
        const QString old_stamp = " 2024-01-02 03-04-05-006";
        const QString stamp = " 2025-03-07 09-05-03-042";
        // The old stamp and the bracketed letter are stripped before the new stamp is added;
        // otherwise a name would grow with each further edit.
        QCOMPARE(ai_result_files::result_base_name(false, "a prompt", stamp, "A", 0, 1,
                                                   "cat" + old_stamp + " [B]", "x"),
                 "cat" + stamp);
        // With no earlier name to build on, the last argument is used.
        QCOMPARE(ai_result_files::result_base_name(false, "a prompt", stamp, "A", 0, 1, "", "dog"),
                 "dog" + stamp);
        const QString generated =
            ai_result_files::result_base_name(true, "A red fox", stamp, "B", 1, 2, "cat", "x");
        QVERIFY2(generated.startsWith("A red fox") && generated.contains(stamp) && generated.endsWith("[B]"),
                 qPrintable(generated));
    }

    void description_data()
    {
        QTest::addColumn<bool>("prompt_on");
        QTest::addColumn<bool>("model_on");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("json");
        QTest::newRow("both") << true << true << "a cat" << "Model X" << true << R"({"model":"Model X","prompt":"a cat"})";
        QTest::newRow("model unknown") << true << true << "a cat" << "Model X" << false << R"({"prompt":"a cat"})";
        QTest::newRow("prompt off") << false << true << "a cat" << "Model X" << true << R"({"model":"Model X"})";
        QTest::newRow("both off") << false << false << "a cat" << "Model X" << true << "{}";
        // Empty texts say nothing: the object stays empty and no description is written.
        QTest::newRow("empty prompt") << true << true << "" << "Model X" << true << R"({"model":"Model X"})";
        QTest::newRow("nothing to say") << true << true << "" << "" << true << "{}";
    }
    void description()
    {
        QFETCH(bool, prompt_on);
        QFETCH(bool, model_on);
        QFETCH(QString, prompt);
        QFETCH(QString, model);
        QFETCH(bool, known);
        QFETCH(QString, json);
        // An unknown model is passed as an empty optional, which must drop the key even though the
        // row carries a model name.
        const auto name = known ? std::optional<QString>(model) : std::nullopt;
        QCOMPARE(ai_result_files::description_text(ai_result_files::description(prompt_on, model_on, prompt, name)),
                 json);
    }

    void result_file_never_replaces_a_file()
    {
        QTemporaryDir dir;
        const QString first = ai_result_files::result_file_path(dir.path(), "cat", "jpeg");
        QCOMPARE(first, dir.filePath("cat.jpeg"));
        // The choice depends on what is on disk, so the file has to be created before the second
        // call; an empty one is enough to move the name on to number 2.
        QFile f(first);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(ai_result_files::result_file_path(dir.path(), "cat", "jpeg"), dir.filePath("cat 2.jpeg"));
    }

    void image_bytes_format_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("format");
        // Real encoder output is used so that detection works on genuine file bytes instead of a
        // hand-written header.
        auto encoded = [](const char* format) {
            // This local hides the image alias declared at the top of the file; here it is a
            // QImage.
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return out;
        };
        QTest::newRow("png") << encoded("PNG") << true << "png";
        QTest::newRow("jpeg") << encoded("JPEG") << true << "jpeg";
        QTest::newRow("text") << QByteArray("not an image at all") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }
    void image_bytes_format()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QString, format);
        QString got;
        QCOMPARE(ai_result_files::image_bytes_format(bytes, &got), readable);
        QCOMPARE(got, format);
    }
};

BL_TEST_MAIN(test_picture_operations)
#include "test_picture_operations.moc"
