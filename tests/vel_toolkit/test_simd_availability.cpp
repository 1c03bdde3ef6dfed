#include "bl_test_main.h"

#include "vel/image/simd_availability.h"

#include "cpu_x86.h"

#include <QFile>

// Runs with BL_FORCE_SSE2 set before the first look-up, as a user would start the program.
class test_simd_availability : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("BL_FORCE_SSE2", "1"); }

    void processor_flags_agree_with_the_kernel()
    {
        const auto& cpu = FeatureDetector::cpu_x86::instance();
        QVERIFY(cpu.HW_SSE && cpu.HW_SSE2); // the x86-64 baseline
        QFile info("/proc/cpuinfo");
        if (!info.open(QIODevice::ReadOnly))
            QSKIP("no /proc/cpuinfo");
        QByteArray flags;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("flags")) {
                flags = " " + line.mid(line.indexOf(':') + 1).simplified() + " ";
                break;
            }
        QCOMPARE(cpu.HW_AVX2, flags.contains(" avx2 "));
        QCOMPARE(cpu.HW_SSE42, flags.contains(" sse4_2 "));
        QCOMPARE(cpu.HW_AVX512_F, flags.contains(" avx512f "));
        if (cpu.OS_AVX512)
            QVERIFY(cpu.OS_AVX);
    }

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
