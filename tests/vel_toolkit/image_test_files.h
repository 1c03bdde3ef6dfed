#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

struct FIBITMAP;

namespace image_test_files {

// Runs /usr/bin/exiftool with the arguments; its standard output, trimmed.
QString exiftool(const QStringList& arguments, bool* ok = nullptr);
// The numeric value of one tag ("-n -s3").
QString exiftool_number(const QString& file, const QString& tag);
QString exiftool_text(const QString& file, const QString& tag);

// Quadrants top-left red, top-right green, bottom-left blue, bottom-right white.
QImage quadrants(int w, int h);
// The quadrant colours of an image as letters R, G, B, W (K for anything else),
// read top-left, top-right, bottom-left, bottom-right.
QString quadrant_letters(const QImage& image);

// Writes a FreeImage bitmap (rows bottom-up, as FreeImage keeps them) with an
// optional embedded ICC profile.
bool write_bitmap(FIBITMAP* bitmap, const QString& file, int format, int flags, const QByteArray& icc = {});

// Serialised Little CMS profiles.
QByteArray srgb_profile();
// The built-in wide-gamut profile with its header illuminant changed to D65.
QByteArray d65_header_profile();

} // namespace image_test_files
