/*
 * Gives the test windows a fixed look, takes a picture of one and stores it as a PNG. applyTheme
 * changes settings of the whole application, so it needs a running QApplication. pictureOf and
 * save are separate steps, which lets a test examine the image as well as keep it.
 */
#include "prompt_ui_screenshots.h"

#include "test_environment.h"

#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace prompt_ui_screenshots {

void applyTheme()
{
    QFontDatabase::addApplicationFont(":/images/FreeSans.ttf");
    QFontDatabase::addApplicationFont(":/images/FreeSansBold.ttf");
    QFont font("FreeSans");
    font.setPixelSize(12);
    QApplication::setFont(font);
    QPalette palette = QApplication::palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, QColor(ui_color::canvas));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(ui_color::text_dialog));
    QApplication::setPalette(palette);
    vel::native_button_combobox::custom_popup_frame = true;
}

QImage pictureOf(QWidget& window)
{
    // On xcb the picture is read from the screen at the window's frame, so it holds whatever is
    // visible there; other platforms render the widget itself.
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
    // An empty string tells the caller that writing failed.
    return image.save(path) ? path : QString();
}

} // namespace prompt_ui_screenshots
