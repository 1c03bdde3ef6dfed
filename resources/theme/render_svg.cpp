// Build-time tool: renders one of our SVG drawings into a PNG of the given size.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s input.svg output.png width height\n", argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    // Text that is not a number becomes 0 here, so the check for sizes below 1 catches it too.
    const int width = QString::fromLatin1(argv[3]).toInt();
    const int height = QString::fromLatin1(argv[4]).toInt();

    // The application gets its own argument list: the offscreen platform lets the tool run without
    // a display. The count 3 leaves out the closing null.
    int app_argc = 3;
    char platform_flag[] = "-platform";
    char platform_name[] = "offscreen";
    char* app_argv[] = {argv[0], platform_flag, platform_name, nullptr};
    QGuiApplication app(app_argc, app_argv);

    QSvgRenderer renderer(input);
    if (!renderer.isValid() || width < 1 || height < 1) {
        std::fprintf(stderr, "cannot render %s\n", argv[1]);
        return 1;
    }
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has to end before the image is converted and saved, hence the inner block.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(output, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
