#include "bl_test_main.h"
#include "x11_root_property.h"

#include "dialog_settings.h"
#include "window_fixture.h"

#include "vel/ui/message_box.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QDir>
#include <QFontDatabase>
#include <QScreen>

namespace {

// The window as the screen shows it (offscreen: as it paints itself).
QImage picture(QWidget& widget)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect area = widget.frameGeometry();
        return widget.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }
    return widget.grab().toImage();
}

QString save(const QImage& shot, const QString& name)
{
    const QString folder = bl::test::binary_dir() + "/screenshots";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + "_" + QGuiApplication::platformName() + ".png";
    return shot.save(path) ? path : QString();
}

double bright_share(const QImage& shot)
{
    qint64 bright = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            bright += 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue() > 140;
        }
    return double(bright) / qMax<qint64>(1, qint64(shot.width()) * shot.height());
}

} // namespace

class test_dialog_settings_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(":/images/FreeSans.ttf");
        QFontDatabase::addApplicationFont(":/images/FreeSansBold.ttf");
        QFont font("FreeSans");
        font.setPixelSize(13);
        QApplication::setFont(font);
        // The application style gives every window the dark canvas; stand in for it here.
        QPalette palette = QApplication::palette();
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, QColor(ui_color::canvas));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, QColor(ui_color::text_dialog));
        QApplication::setPalette(palette);
        vel::native_button_combobox::custom_popup_frame = true;
    }

    void about_box()
    {
        auto window = bl::test::make_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QImage shot;
        vel::message_box::scripted_answer = [&shot](QDialog* about) {
            QVERIFY(QTest::qWaitForWindowExposed(about));
            QTest::qWait(100);
            shot = picture(*about);
        };
        window->open_about_box();
        vel::message_box::scripted_answer = nullptr;
        QVERIFY(!shot.isNull());
        const QString path = save(shot, "about_box");
        QVERIFY(!path.isEmpty());
        qInfo("About box screenshot: %s", qPrintable(path));
        QVERIFY(bright_share(shot) > 0.005);
    }

    void dialog()
    {
        vel::api_proxy::model_catalogue models;
        const auto add = [&models](const QString& id, const QString& name, const QString& vendor) {
            models[id].display_name = name;
            models[id].model_vendor_id = vendor;
        };
        add("g1", "Gemini Flash Image", "google");
        add("o1", "GPT Image", "openai");
        add("s1", "Seedream", "bytedance");
        add("b1", "Flux Kontext Pro", "bfl");
        QSet<QString> disabled{"b1"};
        SettingsDialogParameters parameters;
        parameters.available_models = &models;
        parameters.ai_models_disabled = &disabled;
        dialog_settings dialog(parameters, nullptr);
        dialog.custom_background_color = QColor(ui_color::view_custom);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);

        const QImage shot = picture(dialog);
        const QString path = save(shot, "dialog_settings");
        QVERIFY(!path.isEmpty());
        qInfo("Settings dialog screenshot: %s", qPrintable(path));

        // Dark panel with legible text, and the custom colour on its swatch.
        qint64 dark = 0, bright = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const double l = 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue();
                dark += l < 80;
                bright += l > 140;
            }
        const qint64 all = qint64(shot.width()) * shot.height();
        QVERIFY2(dark > all * 7 / 10, qPrintable(QString::number(double(dark) / all)));
        QVERIFY(bright > all / 200);
        const QImage swatch = dialog.color_button->grab().toImage();
        QCOMPARE(swatch.pixelColor(swatch.rect().center()), QColor(ui_color::view_custom));
    }
};

// On a private Xvfb server when one starts, so that the picture is what a screen shows; offscreen otherwise.
int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    x11_test_server server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    test_dialog_settings_screenshot tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_dialog_settings_screenshot.moc"
