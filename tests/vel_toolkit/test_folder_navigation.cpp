/*
 * Checks how the next or previous image file of a folder is found, along with the helpers behind
 * it: sort order names, file type flags and file name patterns. One shared folder is filled once,
 * before the first test, so that name, modification and creation order all differ and a mixed-up
 * order shows in the results. The stepping rows only read that folder. Tests that need equal
 * times, a single image or no image at all build temporary folders of their own.
 */
#include "bl_test_main.h"

#include "vel/image/folder_navigation.h"
#include "vel/image/image_file_name_filters.h"
#include "vel/image/raw_file_name_filters.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

// Stepping through a folder's image files in the thumbnail bar's orders.
class test_folder_navigation : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    static void touch(const QString& file, const QDateTime& modified = {})
    {
        // A failed QVERIFY leaves only this helper; the test is marked as failed, but the caller
        // carries on. Without a valid date the file simply keeps the time at which it was written.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        if (modified.isValid())
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Created in the order c, a, b (distinct birth and change times);
        // modified newest first a, c, b; by name a, b, c.
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        touch(path("c.png"), base.addSecs(20));
        // The pauses keep the creation stamps apart. With equal stamps the creation rows would
        // depend on the tie-break instead of on the order in which the files were made.
        QThread::msleep(30);
        touch(path("a.jpg"), base.addSecs(30));
        QThread::msleep(30);
        touch(path("b.TIF"), base.addSecs(10));
        // The remaining entries are there to be left out: a text file, a raw file that is listed
        // only on request, and a symlink whose suffix alone would pass. By name the link falls
        // between c.png and shot.nef, so the row "raw listed when asked" would stop at it if links
        // were listed.
        touch(path("notes.txt"));
        touch(path("shot.nef"));
        QVERIFY(QFile::link(path("a.jpg"), path("link.png")));
    }

    void step_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("with_raw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("name +1") << "name" << "a.jpg" << 1 << false << "b.TIF";
        QTest::newRow("name wraps forward, raw and symlink skipped") << "name" << "c.png" << 1 << false << "a.jpg";
        QTest::newRow("name wraps back") << "name" << "a.jpg" << -1 << false << "c.png";
        QTest::newRow("name +2") << "name" << "a.jpg" << 2 << false << "c.png";
        // Steps wrap around the list a.jpg, b.TIF, c.png at positions 0, 1 and 2. From 0, a step
        // of -2 gives -2, which wraps to 1, b.TIF. From 1, a step of 7 gives 8, and 8 modulo 3 is
        // 2, c.png.
        QTest::newRow("name -2") << "name" << "a.jpg" << -2 << false << "b.TIF";
        QTest::newRow("step past several rounds") << "name" << "b.TIF" << 7 << false << "c.png";
        QTest::newRow("raw listed when asked") << "name" << "c.png" << 1 << true << "shot.nef";
        // Plain "modification" and "creation" list the newest first, and the _rev forms the oldest
        // first. By modification that is a, c, b, and by creation b, a, c.
        QTest::newRow("modification") << "modification" << "a.jpg" << 1 << false << "c.png";
        QTest::newRow("modification wraps") << "modification" << "b.TIF" << 1 << false << "a.jpg";
        QTest::newRow("modification_rev") << "modification_rev" << "b.TIF" << 1 << false << "c.png";
        QTest::newRow("modification_rev wraps") << "modification_rev" << "a.jpg" << 1 << false << "b.TIF";
        QTest::newRow("creation") << "creation" << "b.TIF" << 1 << false << "a.jpg";
        QTest::newRow("creation wraps") << "creation" << "c.png" << 1 << false << "b.TIF";
        QTest::newRow("creation_rev") << "creation_rev" << "c.png" << 1 << false << "a.jpg";
        QTest::newRow("creation_rev back") << "creation_rev" << "c.png" << -1 << false << "b.TIF";
        // Both newest-first orders would answer c.png here, so b.TIF shows that an unknown order
        // text does not select one of them. Case matters too, as the next row shows.
        QTest::newRow("rating order falls back to name") << "rating" << "a.jpg" << 1 << false << "b.TIF";
        QTest::newRow("capitalised text falls back to name") << "Modification" << "a.jpg" << 1 << false << "b.TIF";
        // A file that is not listed behaves as if it stood at position -1: a step of +1 reaches 0,
        // the first entry, while -1 reaches -2, which wraps to the second to last. A file that
        // exists but is no image is treated the same way.
        QTest::newRow("unlisted file +1 gives first") << "name" << "gone.png" << 1 << false << "a.jpg";
        QTest::newRow("unlisted file -1 gives second to last") << "name" << "gone.png" << -1 << false << "b.TIF";
        QTest::newRow("from a non-image file") << "name" << "notes.txt" << 1 << false << "a.jpg";
    }

    void step()
    {
        QFETCH(QString, order);
        QFETCH(QString, from);
        QFETCH(int, step);
        QFETCH(bool, with_raw);
        QFETCH(QString, expected);
        const QFileInfo next = vel::next_prev_file_in_folder(path(from), step, with_raw, order.toStdString());
        QCOMPARE(next.fileName(), expected);
    }

    void equal_times_order_by_base_name()
    {
        QTemporaryDir ties;
        // The time is taken once and given to both files, so they tie exactly and only the name
        // can decide. The tie-break turns round with the order: y comes first when the newest
        // leads, x when the oldest does.
        const QDateTime when = QDateTime::currentDateTime().addDays(-2);
        touch(ties.filePath("x.png"), when);
        touch(ties.filePath("y.png"), when);
        // Stepping +1 from a file not in the listing gives the first entry.
        QCOMPARE(vel::next_prev_file_in_folder(ties.filePath("none.png"), 1, false, vel::file_sorting_modification).fileName(),
                 "y.png");
        QCOMPARE(vel::next_prev_file_in_folder(ties.filePath("none.png"), 1, false, vel::file_sorting_modification_rev).fileName(),
                 "x.png");
    }

    void single_and_empty_folders()
    {
        QTemporaryDir one;
        touch(one.filePath("only.webp"));
        // With one entry each step wraps back to it, so the file is its own neighbour. A folder
        // without images has nothing to step to and gives an empty path, not the starting file.
        QCOMPARE(vel::next_prev_file_in_folder(one.filePath("only.webp"), 2, false, vel::file_sorting_name).fileName(),
                 "only.webp");
        QTemporaryDir none;
        touch(none.filePath("readme.txt"));
        QVERIFY(vel::next_prev_file_in_folder(none.filePath("readme.txt"), 1, false, vel::file_sorting_name)
                    .filePath().isEmpty());
    }

    void file_sorting_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // The numbers of the sort orders are pinned here, so renumbering them fails this test.
        // Text that is unknown, empty or differently capitalised becomes 0, the same value as
        // "name".
        QTest::newRow("name") << "name" << 0;
        QTest::newRow("modification") << "modification" << 1;
        QTest::newRow("modification_rev") << "modification_rev" << 2;
        QTest::newRow("creation") << "creation" << 3;
        QTest::newRow("creation_rev") << "creation_rev" << 4;
        QTest::newRow("rating") << "rating" << 0;
        QTest::newRow("Name") << "Name" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void file_sorting_texts()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(int(vel::file_sorting_from_string(text.toStdString())), value);
    }

    void suffix_flags_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<bool>("raw");
        QTest::newRow("JPEG upper case") << "/p/photo.JPEG" << true << false << false;
        QTest::newRow("Jpg mixed case") << "/p/photo.Jpg" << true << false << false;
        QTest::newRow("tif") << "/p/shot.tif" << false << true << false;
        QTest::newRow("tiff") << "/p/shot.TIFF" << false << true << false;
        QTest::newRow("hdr counts as raw") << "/p/scan.hdr" << false << false << true;
        QTest::newRow("dng") << "/p/shot.dng" << false << false << true;
        // Only the part after the last dot decides, in either case. A file merely called "raw", as
        // in the last row, has no suffix and gets no flag.
        QTest::newRow("NEF upper case") << "/p/a.b.NEF" << false << false << true;
        QTest::newRow("png") << "/p/x.png" << false << false << false;
        QTest::newRow("no suffix") << "/p/raw" << false << false << false;
    }

    void suffix_flags()
    {
        QFETCH(QString, file);
        QFETCH(bool, jpeg);
        QFETCH(bool, tiff);
        QFETCH(bool, raw);
        const vel::file_type_flags flags = vel::file_type_flags_from_path(file);
        QCOMPARE(flags.is_jpeg, jpeg);
        QCOMPARE(flags.is_tiff, tiff);
        QCOMPARE(flags.is_raw, raw);
    }

    void pattern_lists()
    {
        const QStringList& images = vel::imageFileNameFilters();
        const QStringList& raws = vel::raw_file_name_filters();
        // The sizes are fixed on purpose: adding or removing a pattern means updating these
        // numbers too.
        QCOMPARE(images.size(), 48);
        QCOMPARE(raws.size(), 42);
        // The joined list is the image patterns followed by the raw ones, 90 in all. Duplicates
        // stay in it, which is why "*.hdr" is found twice.
        QCOMPARE(vel::all_image_file_name_filters(), images + raws);
        QCOMPARE(vel::all_image_file_name_filters().count("*.hdr"), 2);
        for (const QString& p : images + raws) {
            // Patterns are stored in lower case only. That b.TIF is still found in the stepping
            // rows shows that matching them against file names ignores case.
            QVERIFY2(p.startsWith("*.") && p == p.toLower(), qPrintable(p));
        }
        // Repeated calls return a reference to the same list, not to a new one.
        QCOMPARE(&vel::imageFileNameFilters(), &images);
    }
};

BL_TEST_GUILESS_MAIN(test_folder_navigation)
#include "test_folder_navigation.moc"
