#pragma once

#include <QString>

namespace vel {

// Copies a prompt file the user chose into its category folder below the
// Quick Start root, under a free name; a prompt without uuid gets one so that
// the next start's clean-up keeps it.
struct QuickStartFileImportResult
{
    enum Status { Ok, ReadFailed, Invalid, OpenFailed, WriteFailed, CommitFailed };
    Status status = Ok;
    QString destination; // the file written, or the one that failed
    QString category;    // the category key, trimmed; "Uncategorized" when blank
    QString error;       // the validation text of an invalid file
};

QuickStartFileImportResult importQuickStartPromptFile(const QString& sourcePath, const QString& quickStartRoot);

// `fileName` in `folder`, or its base name with "_1", "_2", ... before the
// suffix while that is taken or a name the stores reserve for themselves.
QString freeQuickStartFilePath(const QString& folder, const QString& fileName);

} // namespace vel
