#include "bl_test_main.h"

#include "vel/image/simd_availability.h"

#include "platform/cpu_x86.h"

// Runs with BL_FORCE_SSE2 set before the first look-up, as a user would start the program.
class test_simd_availability : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("BL_FORCE_SSE2", "1"); }

    void switch_forces_sse2()
    {
        const auto& s = vel::simd_availability::instance();
        QVERIFY(s.sse2);
        QVERIFY(!s.avx && !s.avx2 && !s.avx512_f);
        QCOMPARE(s.sse42, FeatureDetector::cpu_x86::instance().HW_SSE42);
    }
};

BL_TEST_GUILESS_MAIN(test_simd_availability)
#include "test_simd_availability.moc"
