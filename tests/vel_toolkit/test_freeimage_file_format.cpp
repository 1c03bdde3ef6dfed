/*
 * Checks the lookup from a file name to a FreeImage format, first one name at a time and then from
 * eight threads at once. FreeImage is initialised once, before the first lookup.
 */
#include "vel/image/freeimage_file_format.h"
#include "vel/image/image_freeimage.h"

#include <QTest>

#include <FreeImage.h>

#include <atomic>
#include <thread>
#include <vector>

// Decodes on the loader's threads look formats up at the same time.
class test_freeimage_file_format : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { vel::image_freeimage::init(); }

    void formats_by_extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::newRow("jpg") << "/p/a.jpg" << int(FIF_JPEG);
        QTest::newRow("upper case") << "/p/A.JPEG" << int(FIF_JPEG);
        QTest::newRow("png") << "b.png" << int(FIF_PNG);
        QTest::newRow("tiff") << "c.tif" << int(FIF_TIFF);
        // The only dot belongs to the folder, so the lookup must not take "png/d" or "png" for a
        // suffix.
        QTest::newRow("dotted folder") << "/p.png/d" << int(FIF_UNKNOWN);
        QTest::newRow("unknown") << "e.nope" << int(FIF_UNKNOWN);
    }
    void formats_by_extension()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        QCOMPARE(vel::freeimage_format_from_file_name(path), format);
    }

    // FreeImage's own lookup shares strtok's state between threads: run
    // unguarded, the sanitizer reports use after free and answers go wrong.
    void lookups_from_many_threads_agree()
    {
        const std::vector<std::pair<QString, int>> cases = {
            {"x.tif", FIF_TIFF}, {"x.png", FIF_PNG}, {"x.webp", FIF_WEBP}, {"x.jpg", FIF_JPEG}, {"x.nope", FIF_UNKNOWN}};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 400; ++i) {
                    // Adding the thread number staggers the threads: at i = 0 threads 0 to 4 start
                    // on five different names, and thread 5 starts on the first again.
                    const auto& c = cases[size_t(i + t) % cases.size()];
                    if (vel::freeimage_format_from_file_name(c.first) != c.second)
                        ++wrong;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        // The workers only count wrong answers. The check waits until all are joined, so it runs
        // on the test's own thread and sees the final count.
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(test_freeimage_file_format)
#include "test_freeimage_file_format.moc"
