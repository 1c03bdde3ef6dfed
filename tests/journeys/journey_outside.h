#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// What a journey checks, read from outside the program: files and their metadata through ExifTool,
// and pictures as the screen shows them.
namespace journey {

// The value of one tag as ExifTool prints it ("XMP-dc:Description"); empty when the file has none.
QString exif_tag(const QString& path, const QString& tag);
// "XMP-dc:Description" read as the JSON object the program writes there.
QJsonObject description_json(const QString& path);
// What the demo relay drew, from its log in the profile: "create" or "edit", the prompt it got as
// JSON, and the number of reference pictures, one line for each request.
QStringList relay_drawings();
// The picture files of a folder, by name.
QStringList picture_files(const QString& folder);
// Waits until the folder holds that many picture files; returns them.
QStringList wait_for_pictures(const QString& folder, int count, int timeout_ms = 60000);

// The widget as it is painted now.
QImage picture_of(QWidget* widget);
// The mean colour of the picture (of its middle part, away from frames and scroll bars).
QColor mean_colour(const QImage& picture, double inner_fraction = 0.5);
// Sum of the absolute channel differences.
int colour_distance(const QColor& a, const QColor& b);
// The part of a view's picture that differs from its background (the colour of its corner).
QRect shown_area(const QImage& view_picture);
// True when the view shows a picture whose colours are those of the file's (or of that picture).
bool view_shows(QWidget* view, const QString& file);
bool view_shows(QWidget* view, const QImage& picture);

} // namespace journey
