/*
 * Draws the sign-in dialog in two states, as a login page with the security hint and under the
 * overlay with its retry button, and saves both pictures. The font is fixed first so that the text
 * does not depend on the fonts of the machine. The pictures are meant for viewing: apart from a
 * few checks they are not compared with a reference.
 */
#include "account_services.h"
#include "account/myvel_session.h"
#include "account/nexo_login_page.h"
#include "shared_key_isolation.h"
#include "account/signin_dialog.h"
#include "account/wait_overlay.h"

#include "screenshot_support.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QTest>


class test_signin_dialog_screenshot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // addApplicationFont() returns -1 when the font cannot be loaded.
        QVERIFY(QFontDatabase::addApplicationFont(":/images/FreeSans.ttf") >= 0);
        QFont font("FreeSans");
        // A size in pixels, unlike one in points, does not change with the screen's resolution.
        font.setPixelSize(12);
        QApplication::setFont(font);
        myvel::signin_dialog::overlay_delay_ms = 50;
        bl::test::isolate_connector_state_entries();
    }

    void dialog_with_banner_and_overlay()
    {
        bl::test::account_services services;
        myvel::myvel_session& session = bl::test::process_session(services);
        // Both values must be stored before the dialog is built and login() is called, since that
        // is when they are read.
        session.account_settings().setValue(session.key_prefix() + "myvel_email", "ann@example.com");
        session.account_settings().setValue(session.key_prefix() + "login_hint", 1);

        myvel::signin_dialog dialog;
        dialog.setWindowTitle("Sign in");
        dialog.login();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(200);

        auto* page = qobject_cast<myvel::nexo_login_page*>(dialog.current_page());
        QVERIFY(!page->hint_label()->isHidden());
        // The check below samples one pixel close to the top right corner. Lightness runs from 0
        // to 255, so below 10 is nearly black.
        const QImage plain = screenshot::pictureOf(dialog);
        QVERIFY(!plain.isNull());
        // The top bar is black, the page area the dialog's grey.
        QCOMPARE(QColor(plain.pixel(plain.width() - 5, 5)).lightness() < 10, true);
        const QString plain_path = screenshot::save(plain, "signin_dialog");
        QVERIFY(!plain_path.isEmpty());
        qInfo("Screenshot: %s", qPrintable(plain_path));

        // The overlay is driven directly, so the error state appears without a request that has to
        // fail first.
        dialog.wait("Verifying My Velmora login");
        dialog.overlay()->show_retry_button("My Velmora login verification failed: Timeout: , please try again.");
        QTest::qWait(200);
        const QString overlay_path = screenshot::save(screenshot::pictureOf(dialog), "signin_dialog_overlay");
        QVERIFY(!overlay_path.isEmpty());
        qInfo("Screenshot: %s", qPrintable(overlay_path));
    }
};

BL_SCREENSHOT_TEST_MAIN(test_signin_dialog_screenshot)
#include "test_signin_dialog_screenshot.moc"
