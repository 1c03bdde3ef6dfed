/*
 * Makes saving settings fail on purpose and checks what is logged and what the user is told. A
 * presenter installed before each test collects the notices in told as "title|text" instead of
 * showing them. The notice state is shared by the whole process, so init resets it, or a notice
 * told in one test would silence the next. Failures come from a full disk, a read-only disk or a
 * folder in the file's place.
 */
#include "bl_test_main.h"

#include "scratch_filesystem.h"
#include "vel/core/settings_save_notice.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace notice = vel::settings_save_notice;

// Settings that cannot be written are told to the user once a run, with the
// file and the reason; every failure is logged.
class test_settings_save_notice : public QObject
{
    Q_OBJECT

    QStringList told;

private slots:
    void init()
    {
        told.clear();
        notice::reset();
        notice::set_presenter([this](const QString& title, const QString& text) { told << title + "|" + text; });
    }

    // The presenter captures this, so it is taken out again after each test.
    void cleanup() { notice::set_presenter({}); }

    void saved_settings_tell_nothing()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("app.conf"), QSettings::IniFormat);
        settings.setValue("key", 1);
        QVERIFY(notice::sync(settings));
        QVERIFY(told.isEmpty());
    }

    void failed_sync_is_told_once_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full tmpfs") << "full" << "The disk is full.";
        QTest::newRow("read-only tmpfs") << "read-only" << "The folder is on a read-only disk.";
        // Needs no root: a folder where the settings file should be.
        QTest::newRow("file name taken") << "taken" << "The reason is not known.";
    }
    void failed_sync_is_told_once()
    {
        QFETCH(QString, disk);
        QFETCH(QString, reason);
        QTemporaryDir plain;
        // Declared before the QSettings below and so destroyed after it: the settings object can
        // still try to write when it goes, and its disk has to be there then.
        bl::test::scratch_filesystem scratch(64 * 1024);
        QString file = plain.filePath("app.conf");
        if (disk == "taken") {
            // mkpath creates a folder with the name of the settings file, so the file cannot be
            // written there.
            QVERIFY(QDir().mkpath(file));
        } else {
            if (!scratch.available())
                QSKIP(qPrintable(scratch.reason()));
            file = scratch.file_path("app.conf");
            QVERIFY(disk == "full" ? scratch.fill() : scratch.set_read_only(true));
        }
        QSettings settings(file, QSettings::IniFormat);
        for (int round = 0; round < 2; ++round) {
            settings.setValue("round", round);
            // Qt Test fails the test if an announced message does not arrive, so this proves the
            // warning is logged in both rounds, not just in the first.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Settings could not be saved to .*app.conf"));
            QVERIFY(!notice::sync(settings));
        }
        // Two failed saves, one notice.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith("Settings Not Saved|"), qPrintable(told.first()));
        QVERIFY2(told.first().contains(QDir::toNativeSeparators(file)), qPrintable(told.first()));
        QVERIFY2(told.first().contains(reason), qPrintable(told.first()));
    }

    void credential_failures_are_told_once_apart_from_settings()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be stored"));
        // Each call to ignoreMessage accounts for one message, so two failures need two.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be stored"));
        notice::report_credential_failure("The keyring is locked.");
        notice::report_credential_failure("The keyring is locked.");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Settings could not be saved"));
        notice::report_settings_failure("/x/app.conf", "The disk is full.");
        // Three failures give two notices: the second credential failure is silent, and the
        // settings failure still gets its own.
        QCOMPARE(told.size(), 2);
        QVERIFY(told.first().startsWith("Sign-In Not Saved|"));
        QVERIFY(told.first().contains("The keyring is locked."));
        QVERIFY(told.last().startsWith("Settings Not Saved|"));
    }
};

BL_TEST_GUILESS_MAIN(test_settings_save_notice)
#include "test_settings_save_notice.moc"
