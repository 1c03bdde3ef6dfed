/*
 * Checks the soft-edged stroke of draw_line() pixel by pixel on small images. Most tests paint
 * black on opaque white, so the blue channel alone tells how much of a pixel is covered. Coverage
 * is full up to hardness x radius from the segment and falls to nothing at the radius; the tests
 * derive their expected values from that rule. Thin strokes, joints, erasing and clipping are
 * checked separately.
 */
#include "bl_test_main.h"

#include "image_test_helpers.h"

#include <QLine>

#include <algorithm>
#include <cmath>

using image_cb = vel::image_unified<vel::image_crossbreed>;

namespace {

// The base for most tests: pixels that stay 0xFFFFFFFF were not touched.
image_cb white(int w, int h)
{
    image_cb image(w, h, false);
    image.fill(0xFFFFFFFFu);
    return image;
}

// For black on white this is the inverse of coverage: 255 is unpainted, 0 is fully covered, so the
// smaller value belongs to the stronger stroke.
int blue(const image_cb& image, int x, int y)
{
    return int(image.pixel(x, y) & 0xFF);
}

} // namespace

class test_draw_line : public QObject
{
    Q_OBJECT
private slots:
    void falloff_across_a_horizontal_stroke()
    {
        // Radius 6 and hardness 0.5 give a solid core of 3 pixels on both sides of row 15, which
        // is the range of the loop.
        image_cb image = white(40, 30);
        image.draw_line(5, 15, 30, 15, 0xFF000000u, 6.f, 0.5f, 0, 0, -1, -1, true);
        for (int d = 0; d <= 3; ++d) {
            QCOMPARE(image.pixel(20, 15 - d), 0xFF000000u);
            QCOMPARE(image.pixel(20, 15 + d), 0xFF000000u);
        }
        // Row 11 is 4 away from the line: coverage is (6 - 4) / (6 - 3) = 2/3, or 683 of 1024.
        // White keeps 341 of 1024, and 255 x 341 / 1024 is 84, or 0x54.
        QCOMPARE(image.pixel(20, 11), 0xFF545454u); // T = 341, R = 683: 84
        QCOMPARE(image.pixel(20, 19), 0xFF545454u);
        QCOMPARE(image.pixel(20, 9), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(20, 21), 0xFFFFFFFFu);
        // Round caps: beyond the end by the radius nothing is painted.
        QCOMPARE(image.pixel(30 + 6, 15), 0xFFFFFFFFu);
        // Four pixels past the end is still inside the radius of 6, so the cap has to leave some
        // paint there.
        QVERIFY(blue(image, 30 + 4, 15) < 255);
    }

    void only_the_hard_core_becomes_solid()
    {
        // Any direction: a pixel painted fully lies within hardness x radius of the segment.
        const float radius = 8.f, hardness = 0.6f;
        // Horizontal, vertical, two slanted directions, and a segment of length zero.
        const QList<QLine> segments{{10, 10, 50, 10}, {10, 10, 10, 50}, {12, 40, 50, 13}, {30, 30, 31, 52}, {25, 25, 25, 25}};
        for (const QLine& line : segments) {
            image_cb image = white(64, 64);
            image.draw_line(line.x1(), line.y1(), line.x2(), line.y2(), 0xFF000000u, radius, hardness, 0, 0, -1, -1, true);
            int solid = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const double dx = line.x2() - line.x1(), dy = line.y2() - line.y1();
                    const double length2 = dx * dx + dy * dy;
                    // Projects the pixel onto the segment and clamps to its ends. For the first
                    // segment, pixel (60, 10) gives 2000 / 1600 = 1.25, clamped to 1, so the
                    // distance is 10 from the end point. The zero-length case must not divide and
                    // measures from the start point.
                    const double t = length2 > 0 ? std::clamp(((x - line.x1()) * dx + (y - line.y1()) * dy) / length2, 0.0, 1.0) : 0.0;
                    const double dist = std::hypot(x - (line.x1() + t * dx), y - (line.y1() + t * dy));
                    if (image.pixel(x, y) == 0xFF000000u) {
                        ++solid;
                        // The core reaches 0.6 x 8 = 4.8. A solid pixel may lie up to 0.8 further
                        // out, as the falloff can round to full black just outside the core; in
                        // the other branch a pixel inside the core may not be less than solid.
                        QVERIFY2(dist <= hardness * radius + 0.1 * radius, qPrintable(QString("%1,%2").arg(x).arg(y)));
                    } else {
                        QVERIFY2(dist > hardness * radius - 0.01, qPrintable(QString("%1,%2").arg(x).arg(y)));
                    }
                }
            QVERIFY(solid > 0);
        }
    }

    void a_point_paints_a_disc()
    {
        image_cb image = white(21, 21);
        // Radius 5 and hardness 0.4 give a core of 2, so the four points at distance 3 lie in the
        // falloff and must be equal and partly covered.
        image.draw_line(10, 10, 10, 10, 0xFF000000u, 5.f, 0.4f, 0, 0, -1, -1, true);
        QCOMPARE(image.pixel(10, 10), 0xFF000000u);
        for (const QPoint& p : {QPoint(13, 10), QPoint(7, 10), QPoint(10, 13), QPoint(10, 7)})
            QCOMPARE(blue(image, p.x(), p.y()), blue(image, 13, 10));
        QVERIFY(blue(image, 13, 10) > 0 && blue(image, 13, 10) < 255);
        QCOMPARE(image.pixel(15, 10), 0xFFFFFFFFu);
        // Lies 4 to the right and 4 down, about 5.66 from the centre and so outside the radius of
        // 5: the shape is a disc, not a square.
        QCOMPARE(image.pixel(14, 14), 0xFFFFFFFFu);
    }

    void joints_take_the_stronger_coverage()
    {
        const auto first = [](image_cb& image) {
            image.draw_line(10, 30, 30, 30, 0xFF000000u, 6.f, 0.3f, 0, 0, -1, -1, true);
        };
        image_cb joined = white(60, 60);
        first(joined);
        // The arguments 10, 30 are the start of the stroke before this one, which ended where this
        // one begins. With them the overlap is not painted a second time; the other strokes here
        // pass 0, 0.
        joined.draw_line(30, 30, 30, 50, 0xFF000000u, 6.f, 0.3f, 10, 30, -1, -1, true);

        image_cb alone_a = white(60, 60), alone_b = white(60, 60), summed = white(60, 60);
        first(alone_a);
        alone_b.draw_line(30, 30, 30, 50, 0xFF000000u, 6.f, 0.3f, 0, 0, -1, -1, true);
        first(summed);
        summed.draw_line(30, 30, 30, 50, 0xFF000000u, 6.f, 0.3f, 0, 0, -1, -1, true);

        int worst = 0;
        bool sum_differs = false;
        for (int y = 20; y < 45; ++y)
            for (int x = 20; x < 45; ++x) {
                // The expected joint: each pixel as dark as the darker of the two strokes painted
                // alone. Where both leave 128, the joint should stay near 128, while painting one
                // over the other gives about 64.
                const int stronger = std::min(blue(alone_a, x, y), blue(alone_b, x, y));
                worst = std::max(worst, std::abs(blue(joined, x, y) - stronger));
                sum_differs = sum_differs || std::abs(blue(summed, x, y) - stronger) > 2;
            }
        QVERIFY2(worst <= 2, QByteArray::number(worst));
        QVERIFY(sum_differs); // the fixture would notice painting the joint twice
    }

    void thin_strokes_get_the_exact_core_line()
    {
        image_cb image = white(10, 5);
        // The half-transparent colour must arrive unchanged, alpha included, even though blending
        // is on. Both end points belong to the line: x = 1 to 8, with the neighbours left white.
        image.draw_line(1, 2, 8, 2, 0x40123456u, 0.5f, 1.f, 0, 0, -1, -1, true);
        for (int x = 1; x <= 8; ++x)
            QCOMPARE(image.pixel(x, 2), 0x40123456u);
        QCOMPARE(image.pixel(0, 2), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(9, 2), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(4, 1), 0xFFFFFFFFu);

        image_cb diagonal = white(10, 10);
        diagonal.draw_line(0, 0, 9, 4, 0xFF0000FFu, 0.5f, 1.f, 0, 0, -1, -1, true);
        int painted = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                painted += diagonal.pixel(x, y) == 0xFF0000FFu;
        // The longer side spans 9 steps, so a line without gaps or doubled pixels has 9 + 1 = 10.
        QCOMPARE(painted, 10);
        QCOMPARE(diagonal.pixel(0, 0), 0xFF0000FFu);
        QCOMPARE(diagonal.pixel(9, 4), 0xFF0000FFu);

        image_cb medium = white(20, 20);
        medium.draw_line(3, 10, 16, 10, 0x80FF0000u, 2.f, 0.5f, 0, 0, -1, -1, true);
        QCOMPARE(medium.pixel(10, 10), 0x80FF0000u);
        QVERIFY(medium.pixel(10, 11) != 0xFFFFFFFFu);
    }

    void compositing_without_blend()
    {
        image_cb image(20, 20, false);
        image.fill(0xFF336699u);
        // With the last argument false a transparent colour erases instead of doing nothing. Row
        // 13 is 3 away with a core of 2.5, so coverage is (5 - 3) / 2.5 = 0.8 and some alpha is
        // left there.
        image.draw_line(2, 10, 17, 10, 0x00000000u, 5.f, 0.5f, 0, 0, -1, -1, false);
        QCOMPARE(image.pixel(10, 10), 0x00336699u); // erased fully, colour kept
        QCOMPARE(image.pixel(10, 13) & 0x00FFFFFFu, 0x00336699u);
        QVERIFY(qAlpha(image.pixel(10, 13)) > 0 && qAlpha(image.pixel(10, 13)) < 255);

        image.fill(0xFF336699u);
        image.draw_line(2, 10, 17, 10, 0xFFFF0000u, 5.f, 0.5f, 0, 0, -1, -1, false);
        QCOMPARE(image.pixel(10, 10), 0xFFFF0000u);

        image.fill(0xFF336699u);
        image.draw_line(2, 10, 17, 10, 0x01FF0000u, 5.f, 0.5f, 0, 0, -1, -1, false);
        QCOMPARE(image.pixel(10, 13), 0xFF336699u); // alpha 1 at partial coverage rounds to nothing
    }

    void clipping()
    {
        image_cb image = white(20, 20);
        // The cap ends at -9 + 8 = -1, one column short of the image. The next stroke reaches up
        // to row 37 of an image with 20 rows.
        image.draw_line(-30, 5, -9, 5, 0xFF000000u, 8.f, 0.5f, 0, 0, -1, -1, true); // beyond the margin
        image.draw_line(5, 40, 15, 40, 0xFF000000u, 3.f, 0.5f, 0, 0, -1, -1, true);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(image.pixel(x, y), 0xFFFFFFFFu);
        // Both ends lie outside, yet the part that crosses the image must be painted from the
        // first column to the last.
        image.draw_line(-50, 10, 70, 10, 0xFF000000u, 3.f, 0.5f, 0, 0, -1, -1, true);
        QCOMPARE(image.pixel(0, 10), 0xFF000000u);
        QCOMPARE(image.pixel(19, 10), 0xFF000000u);
    }
};

BL_TEST_MAIN(test_draw_line)
#include "test_draw_line.moc"
