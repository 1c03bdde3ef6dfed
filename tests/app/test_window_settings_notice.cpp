/*
 * Checks that settings which cannot be written are reported in one message box per run. The
 * settings are moved to a small scratch filesystem, a window saves there once while it still takes
 * data, and then the disk is filled or made read-only. Accepting the settings dialog triggers the
 * saves that fail.
 */
#include "bl_test_main.h"
#include "scratch_filesystem.h"
#include "scripted_boxes.h"
#include "window_fixture.h"

#include "app/dialog_settings.h"

#include "vel/core/settings_save_notice.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/settings_save_notice_box.h"

#include <QDir>
#include <QScopeGuard>
#include <QSettings>

// Settings the disk does not take are told to the user once, in a box over
// the window, instead of being lost without a word.
class test_window_settings_notice : public QObject
{
    Q_OBJECT

private slots:
    // As the program's start does.
    void initTestCase() { vel::install_settings_save_notice_box(); }

    // Each row is one way for a write to fail, with the sentence the box must give as the reason.
    void unsaved_settings_are_told_once_data()
    {
        QTest::addColumn<bool>("read_only");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << false << "The disk is full.";
        QTest::newRow("read-only disk") << true << "The folder is on a read-only disk.";
    }
    void unsaved_settings_are_told_once()
    {
        QFETCH(bool, read_only);
        QFETCH(QString, reason);
        // 256 KiB is little enough to fill at once. Where no such filesystem can be had, the case
        // is skipped.
        bl::test::scratch_filesystem disk(256 * 1024);
        if (!disk.available())
            QSKIP(qPrintable(disk.reason()));
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path());
        // Runs on every way out, a failed check included, and before the disk goes, as it was
        // declared after it.
        const auto restore = qScopeGuard([config] {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        });
        // The notice is given once per process, so without this the second row would see no box.
        vel::settings_save_notice::reset();
        auto window = bl::test::make_main_window({{"prompt_history_limit", 300}});
        const QString file = QSettings().fileName();
        QVERIFY2(file.startsWith(disk.path()), qPrintable(file));
        // Only now, after the window has stored the limit of 300, does the disk stop taking data.
        QVERIFY(read_only ? disk.set_read_only(true) : disk.fill());

        scripted_boxes boxes;
        boxes.other_dialog = [](QDialog* dialog) {
            if (auto* settings = qobject_cast<dialog_settings*>(dialog))
                settings->accept();
        };
        window->header().settings_button()->click();
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Settings Not Saved"));
        QVERIFY2(boxes.boxes[0].text.contains(file), qPrintable(boxes.boxes[0].text));
        QVERIFY2(boxes.boxes[0].text.contains(reason), qPrintable(boxes.boxes[0].text));

        // Once a run: the next failed save is logged only. The file on disk is the last whole one.
        window->header().settings_button()->click();
        // Lets a queued second box appear before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("prompt_history_limit").toInt(), 300);
    }
};

BL_TEST_MAIN(test_window_settings_notice)
#include "test_window_settings_notice.moc"
