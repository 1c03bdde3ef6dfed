/*
 * Pins down the size arithmetic of ai_model_info: shrinking to an edge or pixel limit, enlarging
 * towards a model's preferred size, range checks, and the choice of an edit ratio. Each slot runs
 * once per row of the _data slot that shares its name, and every check builds a fresh
 * ai_model_info, so no state passes between rows. The expected numbers also fix how fractions are
 * handled: the shrinking rows cut them off, while a nominal upscale row rounds to nearest.
 */
#include "bl_test_main.h"

#include "ai/ai_model_info.h"

#include <QTest>

#include <limits>

using namespace vel::api_proxy;

// QtTest stores table cells as metatypes, so both types are declared before addColumn and QFETCH
// use them further down. The macro has to stand at global scope, hence the full names.
Q_DECLARE_METATYPE(vel::api_proxy::aspect_ratio)
Q_DECLARE_METATYPE(vel::api_proxy::aspect_ratio_table)

class test_model_size_rules : public QObject {
    Q_OBJECT

private slots:
    void constrain_data();
    void constrain();
    void upscale_data();
    void upscale();
    void check_fit_data();
    void check_fit();
    void closest_edit_ratio_data();
    void closest_edit_ratio();
};

namespace {

// As an upper bound this stands for no ceiling: it makes upscale_to_model fill the edge limit, and
// check_fit then tests just the lower bound.
constexpr float infinity = std::numeric_limits<float>::infinity();

// The lower bound and the indicator keep their defaults; check_fit needs those and fills the whole
// range itself.
ai_model_info model(int edge, int pixels, const QString& vendor = "google", float upper = 0, float nominal = 0)
{
    ai_model_info info;
    info.edge_length_limit = edge;
    info.pixel_count_limit = pixels;
    info.model_vendor_id = vendor;
    info.resolution_range.upper = upper;
    info.resolution_range.nominal = nominal;
    return info;
}

} // namespace

// Both sides shrink by one factor and lose their fraction. For an edge limit the factor is limit /
// longer side: 2000 * 2048 / 3000 = 1365.3, giving 1365. For a pixel limit it is sqrt(limit /
// area).
void test_model_size_rules::constrain_data()
{
    QTest::addColumn<bool>("by_edge");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("edge landscape") << true << 2048 << QSize(3000, 2000) << QSize(2048, 1365);
    QTest::newRow("edge portrait") << true << 2048 << QSize(2000, 3000) << QSize(1365, 2048);
    QTest::newRow("edge within") << true << 2048 << QSize(2048, 1000) << QSize(2048, 1000);
    QTest::newRow("edge square tie") << true << 2048 << QSize(2049, 2049) << QSize(2048, 2048);
    // sqrt(4194304 / 12000000) is about 0.5912, which gives 2364.8 x 1773.6. Rounding to nearest
    // would yield 2365 x 1774, whose area exceeds the limit, so the fraction has to be dropped.
    QTest::newRow("pixels 4:3") << false << 4194304 << QSize(4000, 3000) << QSize(2364, 1773);
    QTest::newRow("pixels exactly at limit") << false << 4194304 << QSize(2048, 2048) << QSize(2048, 2048);
    QTest::newRow("pixels square") << false << 1048576 << QSize(5000, 5000) << QSize(1024, 1024);
    // 50000 x 50000 overflows a 32-bit area; the product must still count as too big.
    QTest::newRow("pixels beyond 32-bit area") << false << 4194304 << QSize(50000, 50000) << QSize(2048, 2048);
    // The limit is 46340 squared and the area, 2147441940, still fits a signed 32-bit int. The
    // exact result is about 46340.5 x 46339.5, so a factor rounded up to 1 would leave the input
    // unchanged and fail here.
    QTest::newRow("pixels near 32-bit edge") << false << 2147395600 << QSize(46341, 46340)
                                             << QSize(46340, 46339);
    // A limit below zero (a damaged catalogue) gives a finite, empty size, not a NaN cast.
    QTest::newRow("pixels negative limit") << false << -1 << QSize(4000, 3000) << QSize(0, 0);
    QTest::newRow("pixels zero limit") << false << 0 << QSize(4000, 3000) << QSize(0, 0);
    // The exact width is about 94906265.6, but single-precision values of this size lie 8 apart
    // and the nearest is 94906264. Changing the arithmetic to double would change this row. The
    // height, about 0.04, drops to 0.
    QTest::newRow("pixels thinnest strip") << false << 4194304 << QSize(2147483647, 1) << QSize(94906264, 0);
}

void test_model_size_rules::constrain()
{
    QFETCH(bool, by_edge);
    QFETCH(int, limit);
    QFETCH(QSize, input);
    QFETCH(QSize, expected);
    // Both limits get the same value, so the row's by_edge flag alone decides which rule is
    // tested.
    const ai_model_info info = model(limit, limit);
    QCOMPARE(by_edge ? info.constrain_to_edge_length(input) : info.constrain_to_pixel_count(input), expected);
}

void test_model_size_rules::upscale_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<float>("upper");
    QTest::addColumn<int>("pixel_limit");
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("expected");

    // A finite, non-zero upper bound selects scaling towards the nominal pixel count, 1048576 in
    // upscale(), instead of filling the edge.
    const float finite = 4194304;
    QTest::newRow("nominal square") << "google" << finite << 4194304 << QSize(512, 512) << QSize(1024, 1024);
    // sqrt(1048576 / 750000) is about 1.1824, giving 1182.4 x 886.8. The expected 887 shows
    // rounding to nearest, unlike the pixel limit above.
    QTest::newRow("nominal 4:3") << "google" << finite << 4194304 << QSize(1000, 750) << QSize(1182, 887);
    QTest::newRow("other vendor") << "acme" << finite << 4194304 << QSize(1000, 750) << QSize(1000, 750);
    QTest::newRow("vendor case matters") << "Google" << finite << 4194304 << QSize(512, 512) << QSize(512, 512);
    // The factor would be sqrt(1.048576) = 1.024, a gain too small to be applied, so the input
    // comes back as it is.
    QTest::newRow("near nominal already") << "google" << finite << 4194304 << QSize(1000, 1000)
                                          << QSize(1000, 1000);
    QTest::newRow("edge fill") << "google" << infinity << 4194304 << QSize(1000, 500) << QSize(2048, 1024);
    // Two steps in order: the edge fill gives 2048 x 1024 = 2097152 pixels, twice the limit, then
    // a factor of sqrt(0.5) brings it to 1448 x 724.
    QTest::newRow("edge fill then pixels") << "google" << infinity << 1048576 << QSize(1000, 500)
                                           << QSize(1448, 724);
    // Filling the edge would enlarge by just 2048 / 1900, about 1.08, and the size is left alone.
    QTest::newRow("long side near edge") << "google" << infinity << 4194304 << QSize(1900, 500)
                                         << QSize(1900, 500);
    QTest::newRow("no upper means edge fill") << "google" << 0.0f << 4194304 << QSize(1000, 500)
                                              << QSize(2048, 1024);
}

void test_model_size_rules::upscale()
{
    QFETCH(QString, vendor);
    QFETCH(float, upper);
    QFETCH(int, pixel_limit);
    QFETCH(QSize, input);
    QFETCH(QSize, expected);
    QCOMPARE(model(2048, pixel_limit, vendor, upper, 1048576).upscale_to_model(input), expected);
}

void test_model_size_rules::check_fit_data()
{
    QTest::addColumn<float>("upper");
    QTest::addColumn<QSize>("input");
    QTest::addColumn<bool>("fits");

    // Both bounds are inclusive: 1000 x 1000 equals the lower bound of 1000000 and fits, while 999
    // x 1000 = 999000 does not.
    QTest::newRow("at lower") << infinity << QSize(1000, 1000) << true;
    QTest::newRow("below lower") << infinity << QSize(999, 1000) << false;
    QTest::newRow("at upper") << 4000000.0f << QSize(2000, 2000) << true;
    QTest::newRow("above upper") << 4000000.0f << QSize(2001, 2000) << false;
    // Comparisons with NaN are false, so a check written as "area <= upper" would reject this row;
    // a NaN bound has to count as absent.
    QTest::newRow("no upper") << std::numeric_limits<float>::quiet_NaN() << QSize(9000, 9000) << true;
}

void test_model_size_rules::check_fit()
{
    QFETCH(float, upper);
    QFETCH(QSize, input);
    QFETCH(bool, fits);
    ai_model_info info;
    info.resolution_range = {1000000, upper, 0, "4K"};
    const auto [fit, indicator] = info.check_fit(input.width(), input.height());
    QCOMPARE(fit, fits);
    // The indicator is expected in the rows that do not fit as well.
    QCOMPARE(indicator, QString("4K"));
}

void test_model_size_rules::closest_edit_ratio_data()
{
    QTest::addColumn<aspect_ratio_table>("table");
    QTest::addColumn<QSize>("input");
    QTest::addColumn<aspect_ratio>("expected");

    QTest::newRow("nearest") << aspect_ratio_table{{1, 1}, {4, 3}, {3, 4}, {16, 9}} << QSize(1000, 750)
                             << aspect_ratio{4, 3};
    // 4:3 and 8:6 are the same distance from 1000:750, so a later entry must not replace an equal
    // earlier one.
    QTest::newRow("first of equals") << aspect_ratio_table{{4, 3}, {8, 6}} << QSize(1000, 750) << aspect_ratio{4, 3};
    QTest::newRow("empty table") << aspect_ratio_table{} << QSize(1000, 750) << aspect_ratio{1000, 750};
    // The table has an entry, yet the input itself is expected back, because no ratio can be
    // formed with a height of 0.
    QTest::newRow("zero height") << aspect_ratio_table{{1, 1}} << QSize(1000, 0) << aspect_ratio{1000, 0};
}

void test_model_size_rules::closest_edit_ratio()
{
    QFETCH(aspect_ratio_table, table);
    QFETCH(QSize, input);
    QFETCH(aspect_ratio, expected);
    ai_model_info info;
    info.edit_ratios = table;
    QCOMPARE(info.find_closest_edit_aspect_ratio(input), expected);
}

BL_TEST_GUILESS_MAIN(test_model_size_rules)
#include "test_model_size_rules.moc"
