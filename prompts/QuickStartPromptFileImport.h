#pragma once

#include <QString>

namespace vel {

class SnippetMultiCollection;

// Copies a prompt file the user chose into its category folder below the
// Quick Start root, under a free name ending in ".json"; a prompt without
// uuid gets one so that the next start's clean-up keeps it. Only ".json"
// files are taken: the cards list nothing else.
struct QuickStartFileImportResult
{
    enum Status { Ok, NotPromptFile, ReadFailed, Invalid, OpenFailed, WriteFailed, CommitFailed };
    Status status = Ok;
    QString destination; // the file written, or the one that failed
    QString category;    // the category key, trimmed; "Uncategorized" when blank
    QString error;       // the validation text of an invalid file
};

// With the loaded Quick Start prompts, the file goes into the folder that
// their category uses (or would get).
QuickStartFileImportResult importQuickStartPromptFile(const QString& sourcePath, const QString& quickStartRoot,
                                                      const SnippetMultiCollection* cards = nullptr);

// `fileName` in `folder`, or its base name with "_1", "_2", ... before the
// suffix while that is taken or a name the stores reserve for themselves.
QString freeQuickStartFilePath(const QString& folder, const QString& fileName);

} // namespace vel
