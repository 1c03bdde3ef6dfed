#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The process's private folder of temporary image files ("quillon-XXXXXX" in
// the system's temporary folder), removed with its contents at exit. Files lie
// in sub-folders named by the first 16 hex digits of their content's SHA-1.
namespace vel {

// The folder, created on first use; empty when it could not be made.
QString tempImageFolderPath();

bool isTempImageFile(const QString& path);

// Writes (or reuses) the file; empty on failure.
QString writeTempImageFile(const QByteArray& bytes, const QString& fileName);
QString writeTempPng(const QImage& image);

} // namespace vel
