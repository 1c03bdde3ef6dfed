/*
 * Looks at a journey's results from outside the program's own state: metadata through exiftool,
 * the relay's log, files in a folder and pixels grabbed from widgets. Failures to read mostly come
 * back as empty values, so the calling test has to judge them. Pictures are compared by average
 * colour over their middle, which tolerates scaling but can't tell apart pictures with similar
 * averages.
 */
#include "journey_outside.h"

#include "journey_process.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace journey {

QString exif_tag(const QString& path, const QString& tag)
{
    QProcess exiftool;
    // The value alone (-s3), as one line, from the file itself.
    exiftool.start(QStringLiteral("/usr/bin/exiftool"),
                   {QStringLiteral("-s3"), QStringLiteral("-") + tag, path});
    // A tool that doesn't start or takes over 30 seconds gives the same empty text as a missing
    // tag.
    if (!exiftool.waitForFinished(30000))
        return {};
    return QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
}

// Text that isn't a JSON object gives an empty object.
QJsonObject description_json(const QString& path)
{
    return QJsonDocument::fromJson(exif_tag(path, QStringLiteral("XMP-dc:Description")).toUtf8()).object();
}

QStringList relay_drawings()
{
    QFile log(profile_folder() + QStringLiteral("/services.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Only lines starting with this prefix count, in log order, and the rest of the line is
    // returned without it.
    const QByteArray head = "relay: demo-image ";
    QStringList out;
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.startsWith(head))
            out.append(QString::fromUtf8(line.mid(head.size())));
    return out;
}

QStringList picture_files(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                   QStringLiteral("*.tif"), QStringLiteral("*.tiff")},
                                  QDir::Files, QDir::Name);
}

// The wait keeps the event loop running, so work in this process can go on. The folder is listed
// again afterwards, so a timeout returns the files present, and the list can also be longer than
// count.
QStringList wait_for_pictures(const QString& folder, int count, int timeout_ms)
{
    // The caller judges the files found.
    (void)QTest::qWaitFor([&] { return picture_files(folder).size() >= count; }, timeout_ms);
    return picture_files(folder);
}

QImage picture_of(QWidget* widget)
{
    return widget ? widget->grab().toImage() : QImage();
}

QColor mean_colour(const QImage& picture, double inner_fraction)
{
    if (picture.isNull())
        return {};
    // At least one pixel per side remains, so the division below never meets zero. A 100 x 50
    // picture at 0.8 is averaged over the 80 x 40 pixels starting at (10, 5).
    const int w = std::max(1, int(picture.width() * inner_fraction));
    const int h = std::max(1, int(picture.height() * inner_fraction));
    const QImage middle = picture.copy((picture.width() - w) / 2, (picture.height() - h) / 2, w, h)
                              .convertToFormat(QImage::Format_RGB32);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < middle.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(middle.constScanLine(y));
        for (int x = 0; x < middle.width(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
    }
    const qint64 n = qint64(middle.width()) * middle.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

int colour_distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QRect shown_area(const QImage& view_picture)
{
    const QImage picture = view_picture.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    // The pixel near the corner stands for the background, so a picture that covers it would be
    // measured against its own colour.
    const QColor background(picture.pixel(2, 2));
    QRect found;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (colour_distance(QColor(line[x]), background) > 30)
                found |= QRect(x, y, 1, 1);
    }
    return found;
}

// In an 800 x 600 view the shown area must be at least 600 wide or 450 high: 800 x 200 passes, 300
// x 200 doesn't. The mean colours may then differ by less than 40, summed over the three channels.
bool view_shows(QWidget* view, const QImage& expected)
{
    const QImage picture = picture_of(view);
    const QRect area = shown_area(picture);
    // A stamp in the middle does not count: the picture fills the view one way at least.
    if (area.width() < picture.width() * 3 / 4 && area.height() < picture.height() * 3 / 4)
        return false;
    return colour_distance(mean_colour(picture.copy(area), 0.8), mean_colour(expected, 0.8)) < 40;
}

bool view_shows(QWidget* view, const QString& file)
{
    return view_shows(view, QImage(file));
}

} // namespace journey
