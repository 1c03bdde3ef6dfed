/*
 * Sets up a themed application for tests, takes pictures of its windows, saves them and measures
 * how dark or bright they are. applyTheme() needs an existing QApplication. An image from
 * pictureOf() can go to save() or to the two share functions, which count pixels by weighted
 * brightness; a null image gives an empty path from save() and a share of 0.
 */
#include "screenshot_support.h"

#include "test_environment.h"

#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace screenshot {

void applyTheme(int font_pixel_size)
{
    // Loaded from the program's resources, so the font need not be installed on the machine.
    QFontDatabase::addApplicationFont(":/images/FreeSans.ttf");
    QFontDatabase::addApplicationFont(":/images/FreeSansBold.ttf");
    QFont font("FreeSans");
    font.setPixelSize(font_pixel_size);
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

QImage pictureOf(QWidget& window)
{
    return pictureOf(QList<QWidget*>{&window});
}

QImage pictureOf(const QList<QWidget*>& windows)
{
    if (windows.isEmpty())
        return QImage();
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // An empty rectangle adds nothing to a union, so the first window alone sets the starting
    // area.
    QRect area;
    for (QWidget* w : windows)
        area = area.united(x11 ? w->frameGeometry() : w->geometry());
    // Window 0 stands for the whole screen, so frames and overlaps appear as shown, and so does
    // anything else that covers the area.
    if (x11)
        return windows.first()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    if (windows.size() == 1)
        return windows.first()->grab().toImage();
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Positions are taken relative to the area's corner: windows at x 100 and 400 land at 0 and
    // 300. Later windows cover earlier ones, and gaps stay black.
    for (QWidget* w : windows)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    return image;
}

QString save(const QImage& image, const QString& name)
{
    const QString folder = bl::test::binary_dir() + "/screenshots";
    const QString path = folder + "/" + name + "_" + QGuiApplication::platformName() + ".png";
    if (image.isNull() || !QDir().mkpath(folder) || !image.save(path))
        return QString();
    return path;
}

namespace {

double share(const QImage& image, bool dark, double limit)
{
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The weights add up to 1, so l runs from 0 to 255 like the limits. Pure blue gives
            // about 18 and counts as dark at the default limit of 70; pure green gives about 182.
            const double l = 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue();
            count += dark ? l < limit : l > limit;
        }
    // The divisor is at least 1, so an image without pixels gives 0 instead of a division by zero.
    return double(count) / qMax<qint64>(1, qint64(image.width()) * image.height());
}

} // namespace

double darkShare(const QImage& image, double below)
{
    return share(image, true, below);
}

double brightShare(const QImage& image, double above)
{
    return share(image, false, above);
}

} // namespace screenshot
