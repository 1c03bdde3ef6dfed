#include "bl_test_main.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QTemporaryDir>
#include <QTest>

class test_window_events : public QObject
{
    Q_OBJECT

private slots:
    void close_during_ai_work_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("dismissed") << int(QMessageBox::NoButton) << false;
    }

    void close_during_ai_work()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        auto window = bl::test::make_main_window();
        window->ai_processing_locked = true;
        scripted_boxes boxes({QMessageBox::StandardButton(answer)});
        QCloseEvent event;
        window->closeEvent(&event);
        QCOMPARE(event.isAccepted(), closes);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("AI processing is running"));
        QVERIFY(window->ai_processing_locked);

        window->ai_processing_locked = false;
        QCloseEvent idle;
        window->closeEvent(&idle);
        QVERIFY(idle.isAccepted());
        QCOMPARE(boxes.boxes.size(), 1);
    }

    void file_open_event()
    {
        QTemporaryDir dir;
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = dir.filePath("opened.png");
        QVERIFY(picture.save(path));
        auto window = bl::test::make_main_window();

        QFileOpenEvent folder(dir.path());
        QVERIFY(window->event(&folder));
        QVERIFY(window->image_area->image.width() != 7);

        QFileOpenEvent file(path);
        QVERIFY(window->event(&file));
        QCOMPARE(window->image_area->image.width(), 7);
    }

    void ctrl_w_closes_the_active_dialog()
    {
        auto window = bl::test::make_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* dialog = new QDialog(window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(window->isVisible());
    }

    void copy_puts_the_output_on_the_clipboard()
    {
        QTemporaryDir dir;
        QImage picture(9, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString path = dir.filePath("shown.png");
        QVERIFY(picture.save(path));
        auto window = bl::test::make_main_window();
        window->load_image(path);
        QApplication::clipboard()->clear();
        window->copy_output_to_clipboard();
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(9, 4));
        QCOMPARE(QColor(copied.pixel(4, 2)), QColor(Qt::blue));
    }
};

BL_TEST_MAIN(test_window_events)
#include "test_window_events.moc"
