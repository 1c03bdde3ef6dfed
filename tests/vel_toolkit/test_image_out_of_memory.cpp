/*
 * Checks when a failed image allocation puts up a message box and when it stays quiet. Before each
 * test a scripted answer takes the user's place: it checks the box, stores the size named in the
 * title in the shared list and closes the box. The tests then ask for images on the main thread or
 * a worker and compare that list with the sizes they expect.
 */
#include "bl_test_main.h"

#include "vel/image/image_out_of_memory.h"
#include "vel/image/image_unified_crossbreed.h"
#include "vel/ui/message_box.h"
#include "vel/ui/user_notice_box.h"

#include <QList>
#include <QMessageBox>
#include <QSize>

#include <thread>

// Qt refuses rows this wide at once, without touching memory: a stand-in for
// an allocation that runs out of memory.
constexpr int huge = 70000000;
// Differs from the width, so a title with the two numbers swapped fails the comparison.
constexpr int rows = 3;

class test_image_out_of_memory : public QObject
{
    Q_OBJECT
    QList<QSize> shown;
private slots:
    void initTestCase() { vel::install_user_notice_box(); }
    void init()
    {
        shown.clear();
        // Reads the size back from the box's title and closes it.
        vel::message_box::scripted_answer = [this](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            // Counted from the end of the title: the width is the fourth word from last, the
            // height the second from last.
            const QStringList words = box->windowTitle().split(' ');
            QVERIFY(box->windowTitle().startsWith("Out Of Memory while creating an image of "));
            shown.append(QSize(words.at(words.size() - 4).toInt(), words.at(words.size() - 2).toInt()));
            box->accept();
        };
    }
    // The lambda holds this test object, so it must not outlive the test.
    void cleanup() { vel::message_box::scripted_answer = nullptr; }

    void failed_allocation_shows_the_box()
    {
        const vel::image_unified<vel::image_crossbreed> image(huge, rows, false);
        QVERIFY(image.isNull());
        const vel::image_crossbreed filled(huge, rows, vel::pixel_argb(0));
        QVERIFY(filled.isNull());
        // One box for each of the two constructors, the plain one and the filling one.
        QCOMPARE(shown, (QList<QSize>{QSize(huge, rows), QSize(huge, rows)}));
    }

    void empty_sizes_and_null_sources_show_nothing()
    {
        QVERIFY(vel::image_unified<vel::image_crossbreed>(0, 10, false).isNull());
        QImage target(4, 4, QImage::Format_ARGB32);
        vel::assign_image_checked(target, QImage());
        QVERIFY(target.isNull());
        QImage source(3, 2, QImage::Format_ARGB32);
        source.fill(0xFF112233u);
        vel::assign_image_checked(target, source);
        QCOMPARE(target, source);
        // The target owns its pixels and does not share them with the source.
        QVERIFY(target.isDetached());
        QVERIFY(shown.isEmpty());
    }

    void other_threads_only_log()
    {
        bool null_image = false;
        std::thread worker([&] {
            const vel::image_unified<vel::image_crossbreed> image(huge, rows, true);
            null_image = image.isNull();
        });
        // Joining first means both results are read after the worker has finished.
        worker.join();
        QVERIFY(null_image);
        QVERIFY(shown.isEmpty());
    }
};

BL_TEST_MAIN(test_image_out_of_memory)
#include "test_image_out_of_memory.moc"
