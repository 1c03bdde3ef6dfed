#pragma once

#include "Snippet.h"
#include "SnippetPicture.h"

#include <QString>

// Helpers of the prompt file format that belong to no class.
namespace vel {

inline const QString kPromptFormatVersion = QStringLiteral("2.8");

// A random (v4) uuid, lower case, without braces.
QString createSnippetUuid();
// Replaces a blank or "0" uuid with a new one.
void ensureSnippetUuid(Snippet& snippet);

// QDir::cleanPath of the absolute path.
QString cleanAbsoluteFilePath(const QString& path);

// The pictures of a snippet from the cache or its file, never filling the cache;
// the file's form is chosen by its suffix compared with the given case rule.
SnippetPictureMap readReferencePicturesForSnippet(const Snippet& snippet, Qt::CaseSensitivity suffixCase);

} // namespace vel
