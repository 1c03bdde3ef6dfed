#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// Small file and picture helpers shared by the tests.
namespace bl::test {

// The file's bytes; unreadable when it cannot be opened (a marker a test may want to tell from empty).
QByteArray file_bytes(const QString& path, const QByteArray& unreadable = {});
// Writes bytes to path whole: the path, or empty when that failed.
QString write_file(const QString& path, const QByteArray& bytes);
// The picture encoded in format ("PNG", "JPEG", ...) at quality (-1: the format's default).
QByteArray encoded(const QImage& picture, const char* format, int quality = -1);
// Sets the file's modification time that many seconds before now (after it when negative); false
// when that failed.
bool make_older(const QString& path, qint64 seconds);

} // namespace bl::test
