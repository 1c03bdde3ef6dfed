#include "account_services.h"
#include "myvel_session.h"
#include "nexo_login_page.h"
#include "shared_key_isolation.h"
#include "signin_dialog.h"
#include "wait_overlay.h"

#include "bl_test_main.h"
#include "x11_root_property.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace {

QImage picture_of(QWidget& window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect area = window.frameGeometry();
        return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }
    return window.grab().toImage();
}

QString save(const QImage& image, const QString& name)
{
    const QString folder = bl::test::binary_dir() + "/screenshots";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + "_" + QGuiApplication::platformName() + ".png";
    return image.save(path) ? path : QString();
}

} // namespace

class test_signin_dialog_screenshot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QFontDatabase::addApplicationFont(":/images/FreeSans.ttf") >= 0);
        QFont font("FreeSans");
        font.setPixelSize(12);
        QApplication::setFont(font);
        myvel::signin_dialog::overlay_delay_ms = 50;
        bl::test::isolate_connector_state_entries();
    }

    void dialog_with_banner_and_overlay()
    {
        bl::test::account_services services;
        myvel::myvel_session& session = bl::test::process_session(services);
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
        const QImage plain = picture_of(dialog);
        QVERIFY(!plain.isNull());
        // The top bar is black, the page area the dialog's grey.
        QCOMPARE(QColor(plain.pixel(plain.width() - 5, 5)).lightness() < 10, true);
        const QString plain_path = save(plain, "signin_dialog");
        QVERIFY(!plain_path.isEmpty());
        qInfo("Screenshot: %s", qPrintable(plain_path));

        dialog.wait("Verifying My Velmora login");
        dialog.overlay()->show_retry_button("My Velmora login verification failed: Timeout: , please try again.");
        QTest::qWait(200);
        const QString overlay_path = save(picture_of(dialog), "signin_dialog_overlay");
        QVERIFY(!overlay_path.isEmpty());
        qInfo("Screenshot: %s", qPrintable(overlay_path));
    }
};

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    // On a private X server when one starts, so that the picture is what a screen shows.
    x11_test_server server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    test_signin_dialog_screenshot tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_signin_dialog_screenshot.moc"
