#pragma once

#include "Snippet.h"

#include <QString>

class QWidget;

namespace vel {

class SnippetMultiCollection;

// The canonical path when the file exists, else the absolute path.
QString normalizedExistingLocalPath(const QString& path);
bool localPathsReferToSameFile(const QString& a, const QString& b);

bool findSnippetByJsonPath(const SnippetMultiCollection& collections, const QString& path,
                           QString* category = nullptr, Snippet* snippet = nullptr);

// The category trimmed; "Uncategorized" when blank.
QString quickStartCategoryFolderFromPayloadCategory(const QString& category);

// Opens the folder holding the file; a box says when the file is missing.
void revealLocalPathInSystemFileBrowser(QWidget* parent, const QString& path);

} // namespace vel
