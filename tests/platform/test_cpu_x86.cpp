/*
 * Compares the processor features that the program detects with the flags the Linux kernel lists
 * in /proc/cpuinfo.
 */
#include "bl_test_main.h"

#include "platform/cpu_x86.h"

#include <QFile>

class test_cpu_x86 : public QObject
{
    Q_OBJECT
private slots:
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
                // Padding with a space at both ends lets a flag match as a whole word, even as
                // first or last in the line.
                flags = " " + line.mid(line.indexOf(':') + 1).simplified() + " ";
                break;
            }
        QCOMPARE(cpu.HW_AVX2, flags.contains(" avx2 "));
        QCOMPARE(cpu.HW_SSE42, flags.contains(" sse4_2 "));
        QCOMPARE(cpu.HW_AVX512_F, flags.contains(" avx512f "));
        // AVX-512 extends the AVX register state, so support for it implies support for AVX.
        if (cpu.OS_AVX512)
            QVERIFY(cpu.OS_AVX);
    }
};

BL_TEST_GUILESS_MAIN(test_cpu_x86)
#include "test_cpu_x86.moc"
