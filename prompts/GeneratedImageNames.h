#pragma once

#include <QString>

#include <functional>

// Names of image files made from prompts, and free numbered names in a folder.
namespace vel {

// " yyyy-MM-dd HH-mm-ss-zzz" of the current local time (24 characters).
QString generatedImageTimestampSuffix();

// Removes every timestamp suffix (with its optional " [variant]") from a name.
QString stripGeneratedImageTimestampAndVariantSuffix(const QString& name);

// Simplified white space, no characters that file systems refuse, no control
// characters, no leading dot, no trailing dots or spaces; `fallback` when
// nothing is left.
QString sanitizeFilenameComponent(const QString& text, int maxLength, const QString& fallback);

// Prompt part + timestamp suffix + " [variant]" (the last only with two or
// more variants). Kept short enough that an extension and numbering still fit
// one file name.
QString buildGeneratedImageBasename(const QString& promptText, const QString& timestampSuffix,
                                    const QString& variantName, int variantIndex, int variantCount);

// "photo.jpg", then "photo 2.jpg", "photo 3.jpg", ... until `isTaken` says no;
// empty when it says yes to "photo 999999.jpg" too.
QString uniqueNumberedFileName(const QString& fileName, const std::function<bool(const QString&)>& isTaken);
// The free name joined to the folder; empty for an empty folder.
QString uniqueNumberedFilePath(const QString& folder, const QString& fileName);

// True when the file name matches one of the image name patterns (any case),
// else when the MIME type is an image type.
bool isImageAsset(const QString& pathOrName, const QString& mimeType);

} // namespace vel
