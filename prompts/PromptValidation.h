#pragma once

#include <QJsonObject>
#include <QString>

// Checks of prompt documents; the error texts are shown to the user.
namespace vel {

// Usable text, or at least one variant with non-blank text.
bool checkPromptContent(const QJsonObject& object, QString* error = nullptr);

// Whether the readers take the prompt from the object's "data" member: the
// object itself has no usable content and "data" is an object that has.
bool promptIsWrappedInData(const QJsonObject& object);

// Trimmed "formatVersion", else trimmed "version", else empty.
QString readPromptFormatVersion(const QJsonObject& object);

// Empty passes; otherwise the major number must be an integer above 1.
bool checkPromptFormatVersion(const QString& version, QString* error = nullptr);

} // namespace vel
