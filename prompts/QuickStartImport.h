#pragma once

#include "QuickStartExistingFileIndex.h"
#include "QuickStartFileMeta.h"

#include <QString>

namespace vel {

class SnippetIndex;

// Copies the built-in Quick Start tree into the user's Quick Start folder:
// new and updated prompts, moved ones recognised, index files kept current.
// A built-in prompt that the user edited after it was installed keeps the edit.
bool extractQuickStartPromptsFromDirectory(const QString& sourceRoot, const QString& targetRoot,
                                           QuickStartExtractStats* stats = nullptr);

QuickStartExistingFileIndex buildQuickStartExistingFileIndex(const QString& root);

QuickStartFileMeta readQuickStartFileMeta(const QString& path, SnippetIndex* index, bool update);

bool shouldCopyQuickStartFile(const QuickStartFileMeta& source, const QuickStartFileMeta& installed,
                              bool installedExists);

// The hidden file in the Quick Start root that remembers, per uuid, the CRC of
// the built-in content last installed, so that user edits are told apart.
inline const QString kQuickStartInstalledRecordName = QStringLiteral(".quickstart-installed");

} // namespace vel
