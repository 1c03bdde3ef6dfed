/*
 * Runs the window's first Create with a dialog hook in place and examines the folder dialog that
 * opens, then tests the dialog class on its own. In the window test a data row picks the stored
 * folder, the click opens the dialog, and the hook copies title, folder, name field and picture
 * into locals before rejecting it; the comparisons follow once the click has returned. The other
 * tests check that the dialog's lists are dark under a styled parent, and how a start path that no
 * longer exists is shortened.
 */
#include "screenshot_support.h"
#include "window_fixture.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/file_dialog.h"
#include "vel/ui/message_box.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

// The folder question of the first Create: where it starts and how it looks.
class test_window_file_dialogs : public QObject
{
    Q_OBJECT

// No stand-in palette: the program sets none, so a dialog is dark only by its own style.
private slots:

    // Both columns are relative to the scratch folder made by the test, except for "home", which
    // stands for the home folder itself.
    void first_create_asks_from_an_existing_folder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored folder gone") << "gone/deeper" << "";
        QTest::newRow("stored folder there") << "there" << "there";
        // No folder stored and no Pictures folder in the home: the home itself.
        QTest::newRow("nothing stored") << QString() << "home";
    }

    void first_create_asks_from_an_existing_folder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QTemporaryDir scratch;
        QVERIFY(QDir(scratch.path()).mkpath("there"));
        // rmdir removes a folder only when it is empty, so a Pictures folder with files in it
        // would stay.
        QDir(QDir::homePath()).rmdir(QStringLiteral("Pictures"));
        QVariantMap settings;
        // A null string leaves the key out of the settings altogether, which is the case of a
        // program that has never stored a folder.
        if (!stored.isNull())
            settings.insert(QStringLiteral("path_image_loaded"), scratch.filePath(stored));
        auto window = bl::test::make_main_window(settings);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QString title, shown_folder, name_field;
        bool themed = false;
        QImage picture;
        // The hook writes to locals of this test by reference, so it must be in place before the
        // click and cleared before the test returns.
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            title = dialog->windowTitle();
            themed = qobject_cast<vel::file_dialog*>(dialog) != nullptr;
            auto* chooser = qobject_cast<QFileDialog*>(dialog);
            if (!chooser)
                return;
            QVERIFY(QTest::qWaitForWindowExposed(chooser));
            shown_folder = chooser->directory().absolutePath();
            if (auto* field = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name_field = field->text();
            // The picture has to be taken before reject, which hides the dialog.
            picture = screenshot::pictureOf(*chooser);
            dialog->reject();
        };
        QTest::mouseClick(window->header().create_button(), Qt::LeftButton);
        vel::message_box::scripted_answer = nullptr;

        QCOMPARE(title, QStringLiteral("Select Project Folder"));
        QVERIFY(themed);
        // For the row "there" this gives the scratch path followed by /there, made absolute like
        // the path read from the dialog.
        const QString want = expected == "home" ? QDir::homePath() : QDir(scratch.filePath(expected)).absolutePath();
        QCOMPARE(shown_folder, want);
        // Choose takes the folder shown: no name of a missing folder waits in the field.
        QVERIFY2(name_field.isEmpty(), qPrintable(name_field));
        QVERIFY(!picture.isNull());
        screenshot::save(picture, QStringLiteral("project_folder_question"));
        QVERIFY2(screenshot::darkShare(picture) > 0.85, qPrintable(QString::number(screenshot::darkShare(picture))));
    }

    // Every file dialog is dark whatever style its parent carries: the folder list too.
    void file_dialog_is_dark_under_any_parent()
    {
        QWidget parent;
        // The universal selector reaches child widgets too, so this colour cascades into the
        // dialog unless its own style wins.
        parent.setStyleSheet(QStringLiteral("*{color:rgb(148,148,148);}"));
        parent.resize(200, 100);
        parent.show();
        QTemporaryDir scratch;
        vel::file_dialog dialog(&parent, QStringLiteral("Open"), scratch.path());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        const auto views = dialog.findChildren<QAbstractItemView*>();
        QVERIFY(!views.isEmpty());
        for (QAbstractItemView* view : views) {
            // A Qt file dialog keeps a list view and a detail view and shows one at a time; a
            // hidden view says nothing about what the user sees.
            if (!view->isVisible())
                continue;
            const QImage shot = view->viewport()->grab().toImage();
            QVERIFY2(screenshot::darkShare(shot) > 0.9, qPrintable(view->objectName()));
        }
    }

    void start_folder_falls_back_to_an_existing_one()
    {
        QTemporaryDir scratch;
        QVERIFY(QDir(scratch.path()).mkpath("a"));
        const QString file = scratch.filePath("a/picture.png");
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(file));
        // Neither c nor b exists below a, so the path is cut back to a. An existing file is
        // returned whole, not reduced to its folder.
        QCOMPARE(vel::file_dialog::existing_start(scratch.filePath("a/b/c")), scratch.filePath("a"));
        QCOMPARE(vel::file_dialog::existing_start(file), file);
        QCOMPARE(vel::file_dialog::existing_start(QString()), QString());
    }
};

BL_SCREENSHOT_TEST_MAIN(test_window_file_dialogs)
#include "test_window_file_dialogs.moc"
