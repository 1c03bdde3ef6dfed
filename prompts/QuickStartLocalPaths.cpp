/*
 * Compares local file paths, finds a loaded prompt by its file and shows a file's folder to the
 * user. Paths are brought to one form by normalizedExistingLocalPath before they are compared, and
 * the search for a prompt relies on that comparison.
 */
#include "QuickStartLocalPaths.h"

#include "SnippetCollection.h"
#include "SnippetMultiCollection.h"

#include "vel/ui/desktop_launcher.h"
#include "vel/ui/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace vel {

QString normalizedExistingLocalPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        // The canonical form resolves symbolic links and "..", so two spellings of one existing
        // file become equal. It is empty if the file vanishes after the check, and then the
        // absolute path serves.
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    return info.absoluteFilePath();
}

bool localPathsReferToSameFile(const QString& a, const QString& b)
{
    return normalizedExistingLocalPath(a) == normalizedExistingLocalPath(b);
}

bool findSnippetByJsonPath(const SnippetMultiCollection& collections, const QString& path, QString* category,
                           Snippet* snippet)
{
    const auto& map = collections.collections();
    // The first match ends the search; without one, category and snippet stay as the caller passed
    // them. Null collections are skipped.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value())
            continue;
        for (const Snippet& candidate : it.value()->getItems()) {
            if (!localPathsReferToSameFile(candidate.filePath, path))
                continue;
            if (category)
                *category = it.key();
            if (snippet)
                *snippet = candidate;
            return true;
        }
    }
    return false;
}

QString quickStartCategoryFolderFromPayloadCategory(const QString& category)
{
    const QString trimmed = category.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Uncategorized") : trimmed;
}

void revealLocalPathInSystemFileBrowser(QWidget* parent, const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.exists()) {
        // Opens the folder holding the file, never the file itself.
        desktop_launcher::reveal_file(parent, QObject::tr("Quick Start"), info.absoluteFilePath());
        return;
    }
    QMessageBox box(QMessageBox::Warning, QObject::tr("Quick Start"), QObject::tr("File does not exist:\n%1").arg(path),
                    QMessageBox::Ok, parent);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    message_box::run_modal(&box);
}

} // namespace vel
