/*
 * Opens the window's settings dialog, about box, information box and update notice, and checks the
 * state they leave behind. The window runs these dialogs itself, so a test installs scripted_boxes
 * beforehand: its other_dialog callback is handed the open dialog, and its list of answers serves
 * the message boxes. Settings travel mostly through QSettings: make_main_window seeds them, the
 * callback stores new ones, and the window must have taken them over by the time open_settings
 * returns.
 */
#include "bl_test_main.h"
#include "scripted_boxes.h"
#include "main_window_test_access.h"
#include "window_fixture.h"

#include "app/dialog_settings.h"
#include "bridges/photoshop_api.h"
#include "app/textedit.h"

#include "vel/image/image_freeimage.h"
#include "vel/ui/dialog_about.h"
#include "vel/ui/native_button_combobox.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QSignalSpy>

// Receives the URLs the program hands to the desktop.
class url_catcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot: setUrlHandler is given its name as text and finds it through the
    // meta-object.
    void open(const QUrl& url) { urls << url; }
};

class test_window_preferences : public QObject
{
    Q_OBJECT

private slots:
    // The test starts the fallback at 1, so adobe leaves 1, srgb turns it to 0, and the unknown
    // prophoto must keep 1.
    void cancelled_settings_are_applied_again_data()
    {
        QTest::addColumn<bool>("view_shows_custom");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<int>("expected_fallback");
        QTest::newRow("custom shown, adobe") << true << "adobe" << 1;
        QTest::newRow("palette shown, srgb") << false << "srgb" << 0;
        QTest::newRow("unknown fallback kept") << true << "prophoto" << 1;
    }
    void cancelled_settings_are_applied_again()
    {
        QFETCH(bool, view_shows_custom);
        QFETCH(QString, fallback);
        QFETCH(int, expected_fallback);
        // The view's colour as the last session left it: the custom one or one of the palette.
        const QColor custom_colour(50, 60, 70);
        const QColor palette_colour(32, 32, 32);
        // The view counts as showing the custom colour when both stored colours are equal.
        auto window = bl::test::make_main_window(
            {{"view_background_color_custom", custom_colour},
             {"view_background_color", view_shows_custom ? custom_colour : palette_colour}});
        vel::image_freeimage::non_d50_profile_fallback = 1;
        scripted_boxes boxes;
        int dialogs = 0;
        boxes.other_dialog = [&](QDialog* dialog) {
            QVERIFY(qobject_cast<dialog_settings*>(dialog));
            ++dialogs;
            // Values stored meanwhile, then the dialog is cancelled.
            QSettings settings;
            settings.setValue("view_background_color_custom", QColor(200, 10, 10));
            settings.setValue("d50_fallback_profile", fallback);
        };
        window->open_settings();
        // The counter moves after the type check, so 1 means that one dialog was opened and it was
        // the settings dialog.
        QCOMPARE(dialogs, 1);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(window->image_view().custom_background(), QColor(200, 10, 10));
        // A view on the custom colour follows its change from (50, 60, 70) to (200, 10, 10); one
        // on a palette colour keeps (32, 32, 32).
        QCOMPARE(window->image_view().background(), view_shows_custom ? QColor(200, 10, 10) : palette_colour);
        QCOMPARE(vel::image_freeimage::non_d50_profile_fallback.load(), expected_fallback);
        QVERIFY(window->host_apps().photoshop_bridge_made());
    }

    void accepted_colour_recolours_the_custom_view()
    {
        const QColor custom_colour(50, 60, 70);
        auto window = bl::test::make_main_window(
            {{"view_background_color_custom", custom_colour}, {"view_background_color", custom_colour}});
        QCOMPARE(window->image_view().background(), custom_colour);
        scripted_boxes boxes;
        boxes.other_dialog = [](QDialog* dialog) {
            auto* settings_dialog = qobject_cast<dialog_settings*>(dialog);
            QVERIFY(settings_dialog);
            // Set on the dialog and not in QSettings, so the new colour has to arrive through
            // accept().
            settings_dialog->custom_background_color = QColor(1, 2, 3);
            settings_dialog->accept();
        };
        window->open_settings();
        QCOMPARE(window->image_view().background(), QColor(1, 2, 3));
    }

    void changed_photoshop_version_replaces_the_bridge()
    {
        auto window = bl::test::make_main_window({{"photoshop_version", "file:///old.app/"}});
        scripted_boxes boxes;
        // The new location reaches the window through the stored setting alone; the dialog itself
        // is left untouched.
        boxes.other_dialog = [](QDialog*) { QSettings().setValue("photoshop_version", "file:///new.app/"); };
        window->open_settings();
        QCOMPARE(window->host_apps().photoshop_bridge_made()->location(), QString("file:///new.app/"));
        // The second run stores nothing new, so the same object has to stay: the addresses are
        // compared, not the locations.
        const vel::photoshop_api* kept = window->host_apps().photoshop_bridge_made();
        boxes.other_dialog = nullptr;
        window->open_settings();
        QCOMPARE(window->host_apps().photoshop_bridge_made(), kept);
    }

    void about_box_restarts_the_tour_and_shows_ctrl()
    {
        auto window = bl::test::make_main_window();
        // Without a step the restart below could not reach step 0. Before it the current step is
        // -1, which means that no tour is running.
        QVERIFY(window->tour().step_count() > 0);
        QCOMPARE(window->tour().current_step(), -1);
        scripted_boxes boxes;
        QString help;
        bool closed = false;
        boxes.other_dialog = [&](QDialog* dialog) {
            QVERIFY(qobject_cast<vel::dialog_about*>(dialog));
            auto* text = dialog->findChild<vel::textedit*>("shortcut_help");
            QVERIFY(text);
            QVERIFY(text->isReadOnly());
            help = text->toPlainText();
            dialog->findChild<QPushButton*>("show_tour_again")->click();
            // Read inside the callback, while the dialog still exists: the click on the tour
            // button must itself have closed it.
            closed = !dialog->isVisible();
        };
        window->open_about_box();
        QVERIFY(closed);
        QCOMPARE(window->tour().current_step(), 0);
        for (const char* keys : {"Ctrl+0:", "Ctrl+C:", "Ctrl+V:"})
            QVERIFY2(help.contains(keys), keys);
        QVERIFY(!help.contains("Cmd"));
        QVERIFY(!help.contains("CtXrl"));
        QVERIFY(help.contains("Shortcuts:"));
        QVERIFY(help.contains("Toggles fullscreen mode"));
    }

    void information_shortcut_works_from_a_dialog()
    {
        auto window = bl::test::make_main_window();
        window->show();
        // Declared after the window, so it is destroyed first and leaves its parent before the
        // parent deletes its children.
        QDialog other(window.get());
        other.show();
        other.activateWindow();
        // Shortcuts go by the active window, so the key press has to wait until the dialog is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        scripted_boxes boxes({QMessageBox::Ok});
        QTest::keyClick(&other, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QString("Application Information"));
        const QString text = boxes.boxes[0].text;
        QVERIFY(text.startsWith("OS: "));
        QVERIFY(text.contains("\nABI: "));
        QVERIFY(text.contains("\nApplication: " + QCoreApplication::applicationName() + "\nVersion: "));
        QVERIFY(text.contains("\nBuild: "));
        QVERIFY(text.contains("\nApplication does not use buildconfig system"));
        // section() takes the text behind the first match. The entries go in as b, a and come out
        // sorted as a, b.
        QCOMPARE(MainWindow::system_information_text({{"b", "2"}, {"a", "1"}}).section("buildconfig system", 1),
                 QString("\na:\t\t1\nb:\t\t2\n"));
    }

    void update_notice()
    {
        url_catcher catcher;
        // The catcher takes the https links, so no browser is started. It is a local object, hence
        // the unsetting at the end of the test.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        auto window = bl::test::make_main_window();
        QVERIFY(window->header().update_button()->isHidden());
        window->update_available("2.0", QUrl("https://example.org/old"));
        window->update_available("3.0", QUrl("https://example.org/new"));
        QVERIFY(!window->header().update_button()->isHidden());
        {
            // The block ends this script with its one answer, so the next click gets a list of its
            // own.
            scripted_boxes boxes({QMessageBox::Yes});
            window->header().update_button()->click();
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].title, QString("Update Available"));
            QVERIFY(boxes.boxes[0].text.contains("but 3.0 is available."));
            QVERIFY(boxes.boxes[0].buttons.contains("Open update page"));
            QVERIFY(boxes.boxes[0].buttons.contains("Ignore for now"));
        }
        // One URL, that of 3.0: the second notice replaced the first.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://example.org/new")});
        QVERIFY(window->header().update_button()->isHidden());

        window->update_available("3.1", QUrl("ftp://example.org/bad"));
        {
            scripted_boxes boxes({QMessageBox::Yes});
            window->header().update_button()->click();
        }
        QCOMPARE(catcher.urls.size(), 1);

        window->update_available("4.0", QUrl("https://example.org/4"));
        {
            scripted_boxes boxes({QMessageBox::No});
            window->header().update_button()->click();
        }
        // Answering No holds for later versions too: 5.0 does not bring the button back.
        window->update_available("5.0", QUrl("https://example.org/5"));
        QVERIFY(window->header().update_button()->isHidden());
        QDesktopServices::unsetUrlHandler("https");
        // The dismissal is not tied to one window, so it is cleared for the tests that follow.
        main_window_test_access::forget_dismissed_update_notice();
    }

    // Last: answering "Quit now" asks the application to quit.
    void quit_now_after_a_language_change_skips_the_rest()
    {
        auto window = bl::test::make_main_window({{"lang", "en"}, {"photoshop_version", "file:///old.app/"}});
        scripted_boxes boxes({QMessageBox::Yes});
        boxes.other_dialog = [](QDialog* dialog) {
            auto* settings_dialog = qobject_cast<dialog_settings*>(dialog);
            // Index 0 is de, as the check below shows. The window started with en, which makes
            // this a change of language.
            settings_dialog->language_combo->setCurrentIndex(0);
            QSettings().setValue("photoshop_version", "file:///new.app/");
            settings_dialog->accept();
        };
        window->open_settings();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QString("Application language changed"));
        QCOMPARE(QSettings().value("lang").toString(), QString("de"));
        // The bridge keeps the old location although a new one is stored: the quit answer ends
        // open_settings before that step.
        QCOMPARE(window->host_apps().photoshop_bridge_made()->location(), QString("file:///old.app/"));
    }
};

BL_TEST_MAIN(test_window_preferences)
#include "test_window_preferences.moc"
