// Our box blur and area shrink against OpenCV's, the independent reference.
// The blur must match cv::blur run as two 1-D passes with the edge replicated,
// bit for bit: both define a pixel as the mean of the 2r + 1 samples around it
// with coordinates clamped into the image, and both round the quotient to the
// nearest integer after each pass (2r + 1 is odd, so it is never half-way).
// The area shrink may differ by 1: we round to bytes between the row and the
// column pass, OpenCV keeps the intermediate in floats and rounds once.

#include "bl_test_main.h"

#include "vel/image/blur_box.h"
#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/simd_availability.h"
#include "vel/core/timer.h"

#include <QRandomGenerator>

#include <cstdlib>

#if BL_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using image_cb = vel::image_unified<vel::image_crossbreed>;

namespace {

#if BL_HAVE_OPENCV
// Noise above, gradients below, so both position and rounding faults show.
image_cb generated(int w, int h)
{
    image_cb image(w, h, false);
    QRandomGenerator random(77);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.data_ptr() + y * image.bytesPerLine());
        for (int x = 0; x < w; ++x)
            row[x] = y < h / 2 ? random.generate()
                               : std::uint32_t(x * 255 / w) << 24 | std::uint32_t(y * 255 / h) << 16
                                     | std::uint32_t((x + y) * 255 / (w + h)) << 8 | std::uint32_t(255 - x * 255 / w);
    }
    return image;
}

cv::Mat as_mat(const image_cb& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   std::size_t(image.bytesPerLine()));
}

// The largest difference of one channel, and where it is.
struct difference
{
    int largest = 0;
    int x = -1;
    int y = -1;
};

difference compare(const cv::Mat& ours, const cv::Mat& reference)
{
    difference d;
    for (int y = 0; y < ours.rows; ++y)
        for (int x = 0; x < ours.cols * 4; ++x) {
            const int delta = std::abs(int(ours.ptr<uchar>(y)[x]) - int(reference.ptr<uchar>(y)[x]));
            if (delta > d.largest)
                d = {delta, x / 4, y};
        }
    return d;
}

QByteArray describe(const difference& d)
{
    return QByteArray("largest channel difference ") + QByteArray::number(d.largest) + " at ("
           + QByteArray::number(d.x) + ", " + QByteArray::number(d.y) + ")";
}
#endif

} // namespace

class test_pixel_loops_against_opencv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        vel::timer::minimum_time() = 1e9; // the blur's step reports would bury the results
    }

    void init()
    {
#if !BL_HAVE_OPENCV
        QSKIP("OpenCV's image processing is not installed");
#endif
    }

    void blur_matches_opencv_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("radius 1") << 397 << 263 << 1 << true << true;
        QTest::newRow("radius 3") << 397 << 263 << 3 << true << true;
        QTest::newRow("radius 15") << 397 << 263 << 15 << true << true;
        QTest::newRow("rows only") << 397 << 263 << 3 << true << false;
        QTest::newRow("columns only") << 397 << 263 << 3 << false << true;
        QTest::newRow("radius beyond the image") << 7 << 5 << 15 << true << true;
        QTest::newRow("one column") << 1 << 40 << 3 << true << true;
    }

    void blur_matches_opencv()
    {
#if BL_HAVE_OPENCV
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, radius);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        const image_cb source = generated(width, height);
        cv::Mat reference = as_mat(source).clone();
        if (horizontal)
            cv::blur(reference.clone(), reference, cv::Size(2 * radius + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        if (vertical)
            cv::blur(reference.clone(), reference, cv::Size(1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);

        using variant = void (*)(image_cb&, int, bool, bool, int);
        QList<QPair<const char*, variant>> variants{{"SSE2", vel::blur_box_bpp4_sse2_crossbreed}};
        if (vel::simd_availability::instance().avx2)
            variants.append({"AVX2", vel::blur_box_bpp4_avx2_crossbreed});
        for (const auto& [name, blur] : variants) {
            image_cb ours = source.copy();
            blur(ours, radius, horizontal, vertical, 1);
            const difference d = compare(as_mat(ours), reference);
            QVERIFY2(d.largest == 0, QByteArray(name) + ": " + describe(d));
        }
#endif
    }

    void area_shrink_within_one_of_opencv_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("to_width");
        QTest::addColumn<int>("to_height");
        QTest::newRow("6000x4000 to 1024x683") << 6000 << 4000 << 1024 << 683;
        QTest::newRow("odd ratio") << 397 << 263 << 101 << 67;
        QTest::newRow("three to two") << 3 << 3 << 2 << 2;
        QTest::newRow("whole factor") << 64 << 48 << 16 << 12;
        QTest::newRow("rows only shrink") << 300 << 40 << 77 << 40;
    }

    void area_shrink_within_one_of_opencv()
    {
#if BL_HAVE_OPENCV
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, to_width);
        QFETCH(int, to_height);
        const image_cb source = generated(width, height);
        cv::Mat reference;
        cv::resize(as_mat(source), reference, cv::Size(to_width, to_height), 0, 0, cv::INTER_AREA);
        const image_cb ours = source.scaled_bilinear(to_width, to_height);
        QCOMPARE(ours.size(), QSize(to_width, to_height));
        const difference d = compare(as_mat(ours), reference);
        QVERIFY2(d.largest <= 1, describe(d));
#endif
    }
};

BL_TEST_GUILESS_MAIN(test_pixel_loops_against_opencv)
#include "test_pixel_loops_against_opencv.moc"
