/*
 * Copies the bundled Quick Start prompts into quickstart_folder, reads that folder into
 * quickstart_collection and answers the requests of the card grid. Extraction has to come before
 * the first load, because ensureQuickStartLoaded() reads the folder a single time. Most grid
 * requests carry a seed: the slot looks the snippet up by it, and the slots that write go to the
 * prompt file first and then reload the affected collection, so memory follows the disk. Index 1
 * of the view stack is the Quick Start page.
 */
#include "window_library.h"

#include "main_window.h"
#include "main_window_log.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/QuickStartGridWidget.h"
#include "prompt_ui/QuickStartPromptModel.h"
#include "prompts/QuickStartImport.h"
#include "prompts/QuickStartLocalPaths.h"
#include "prompts/QuickStartPromptFileImport.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetCollectionOption.h"
#include "prompt_ui/quick_start_thumbnail.h"

#include "vel/ui/file_dialog.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Shared by the first load and by the category reload after an import, so that both read
// quickstart_folder under the same option.
constexpr quint32 kQuickStartOptions = vel::SnippetCollectionOption::StoreAsZip;

} // namespace

// A failed extraction is logged and does not stop the start: the prompts already in
// quickstart_folder can still be loaded.
void window_library::loadPromptStoresOnFirstShow()
{
    if (!extractBundledQuickStartPrompts())
        qCWarning(main_window_log, "Quick Start extract failed; continuing with existing runtime data.");
    library_collection.loadFromDirectoryLayout(library_folder, vel::SnippetCollectionOption::StoreAsZip,
                                               vel::SnippetLoadDepth::Metadata);
    populatePromptHistory();
    // When the Quick Start page is already in front, its cards are needed now. Otherwise the load
    // waits until openQuickStartPageFromGui() asks for it.
    if (window.view_stack() && window.view_stack()->currentIndex() == 1)
        ensureQuickStartLoaded();
}

// The path is taken from the executable's folder, not the working directory. In a macOS bundle,
// "Contents/MacOS" leads to "Contents/MacOS/../Resources/quickstart"; the ".." stays in the
// string, as absoluteFilePath() does not clean it.
QString window_library::quickStartBundledResourcePath() const
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../Resources/quickstart"));
}

// True also covers the case that there is no bundled folder to copy from. False means that the
// target folder could not be made or that the copying itself reported failure.
bool window_library::extractBundledQuickStartPrompts()
{
    const QString source = quickStartBundledResourcePath();
    if (!QFileInfo(source).isDir()) {
        qCInfo(main_window_log, "Quick Start extract: bundled source '%s' not found, skipping.",
               source.toUtf8().constData());
        return true;
    }
    // mkpath() makes missing parent folders too and succeeds when the folder is already there, so
    // repeated starts pass this point.
    if (!QDir().mkpath(quickstart_folder)) {
        qCWarning(main_window_log, "Quick Start extract: failed to create target '%s'.",
                  quickstart_folder.toUtf8().constData());
        return false;
    }
    return vel::extractQuickStartPromptsFromDirectory(source, quickstart_folder);
}

void window_library::ensureQuickStartLoaded()
{
    if (quickstart_loaded)
        return;
    // Set before the load, so that a call arriving while it runs returns at once. It stays set
    // even if the folder turned out empty; later changes come in through the reloads after an
    // import or an edit.
    quickstart_loaded = true;
    quickstart_collection.loadFromDirectoryLayout(quickstart_folder, kQuickStartOptions, vel::SnippetLoadDepth::Full);
}

void window_library::openQuickStartSnippet(const QString& seed)
{
    vel::SnippetCollection* collection = nullptr;
    vel::Snippet snippet;
    // The order of the conditions matters: openSnippetInMainUi() does its work inside the test,
    // after the lookup has filled snippet and collection. The popup is closed only when the
    // snippet was found and opened, and the null checks guard just that last step.
    if (quickstart_collection.tryGetBySeed(seed, &collection, &snippet) && openSnippetInMainUi(snippet, collection)
        && window.header().prompt_box() && window.header().prompt_box()->promptField())
        window.header().prompt_box()->promptField()->hidePopup();
}

void window_library::editQuickStartPromptFromGui(const QString& seed)
{
    vel::SnippetCollection* collection = nullptr;
    vel::Snippet snippet;
    if (!quickstart_collection.tryGetBySeed(seed, &collection, &snippet))
        return;
    // The key under which the collection is held comes first; the category stored in the snippet
    // serves when that key is empty.
    QString category = quickstart_collection.keyForCollection(collection);
    if (category.isEmpty())
        category = snippet.category;
    editSavedPromptFromGui(snippet, category, true);
}

void window_library::importQuickStartPromptFromGui()
{
    const QString title = tr("Quick Start");
    // The cards list JSON prompt files only: any other file would be copied and never shown.
    vel::file_dialog dialog(&window, tr("Add Quick Start prompt"), QString(), tr("JSON prompts (*.json)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The empty check protects first() below, which must not be called on an empty list.
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();

    using Result = vel::QuickStartFileImportResult;
    const Result result = vel::importQuickStartPromptFile(path, quickstart_folder, &quickstart_collection);
    // Every case returns, and without a default the compiler can warn when the status enum gains a
    // value. Source problems name the chosen path, destination problems name result.destination.
    switch (result.status) {
    case Result::Ok:
        // Rereads the category that received the file, not the whole folder.
        quickstart_collection.reloadCategoryFromDirectoryLayout(quickstart_folder, result.category, kQuickStartOptions,
                                                                vel::SnippetLoadDepth::Full);
        return;
    case Result::NotPromptFile:
        vel::message_box::critical(&window, title,
                                   tr("Only JSON prompt files (*.json) can be added to Quick Start:\n%1").arg(path));
        return;
    case Result::ReadFailed:
        vel::message_box::critical(&window, title, tr("Could not read source file:\n%1").arg(path));
        return;
    case Result::Invalid:
        // Both values go into one arg() call, which replaces in a single pass: a "%2" inside the
        // error text stays as it is and is not filled with the path.
        vel::message_box::critical(&window, title, QStringLiteral("%1\n%2").arg(result.error, path));
        return;
    case Result::OpenFailed:
        vel::message_box::critical(&window, title, tr("Could not open destination for writing:\n%1").arg(result.destination));
        return;
    case Result::WriteFailed:
        vel::message_box::critical(&window, title, tr("Could not write destination file:\n%1").arg(result.destination));
        return;
    case Result::CommitFailed:
        vel::message_box::critical(&window, title, tr("Could not save file:\n%1").arg(result.destination));
        return;
    }
}

// The path has to belong to a snippet of the loaded collection before it is passed to the system's
// file browser.
void window_library::revealQuickStartFileInSystemBrowser(const QString& path)
{
    if (vel::findSnippetByJsonPath(quickstart_collection, path))
        vel::revealLocalPathInSystemFileBrowser(&window, path);
    else
        vel::message_box::warning(&window, tr("Quick Start"), tr("Could not find this prompt in Quick Start."));
}

void window_library::saveQuickStartCardTextFromGui(const QString& seed, const QString& title, const QString& description)
{
    vel::SnippetCollection* collection = nullptr;
    vel::Snippet snippet;
    if (!quickstart_collection.tryGetBySeed(seed, &collection, &snippet))
        return;
    // Trimming comes before the empty check, so "   " is refused and " Portrait " is saved as
    // "Portrait". The description is passed on untrimmed.
    const QString name = title.trimmed();
    if (name.isEmpty()) {
        vel::message_box::warning(&window, tr("Quick Start"), tr("Prompt name must not be empty."));
        return;
    }
    if (!vel::SnippetCollection::updateCardTextFields(snippet.filePath, name, description)) {
        vel::message_box::critical(&window, tr("Quick Start"), tr("Could not save card text for:\n%1").arg(snippet.filePath));
        return;
    }
    // At full depth: the folder index keeps no card texts or pictures.
    collection->loadSnippets(vel::SnippetLoadDepth::Full);
}

void window_library::updateQuickStartThumbnailFromGui(const QString& seed, const QImage& picture)
{
    vel::SnippetCollection* collection = nullptr;
    vel::Snippet snippet;
    if (!quickstart_collection.tryGetBySeed(seed, &collection, &snippet))
        return;
    QString dataUrl;
    // Encoding comes first, so a picture that cannot be encoded leaves the prompt file untouched.
    if (!quick_start_thumbnail::encodeDataUrl(picture, &dataUrl, nullptr)) {
        vel::message_box::critical(&window, tr("Quick Start"), tr("Could not encode thumbnail for:\n%1").arg(snippet.filePath));
        return;
    }
    if (!vel::SnippetCollection::updateTitlePicture(snippet.filePath, dataUrl)) {
        vel::message_box::critical(&window, tr("Quick Start"), tr("Could not save thumbnail for:\n%1").arg(snippet.filePath));
        return;
    }
    // Reached after a successful write; on failure the collection keeps what it had loaded before.
    collection->loadSnippets(vel::SnippetLoadDepth::Full);
}

// Passes the address of the member that the loads here fill and refresh in place. That address
// holds only as long as this window_library lives.
void window_library::attach_quick_start_model(QuickStartPromptModel* model)
{
    model->setCollection(&quickstart_collection);
}

// Call it once, after the grid exists: these connections are not unique, so a second call would
// make each request run its slot twice.
void window_library::connectQuickStartGrid()
{
    connect(window.quickstart_grid(), &QuickStartGridWidget::openSnippetRequested, this, &window_library::openQuickStartSnippet);
    connect(window.quickstart_grid(), &QuickStartGridWidget::editSnippetRequested, this, &window_library::editQuickStartPromptFromGui);
    connect(window.quickstart_grid(), &QuickStartGridWidget::importNewQuickStartPromptRequested, this,
            &window_library::importQuickStartPromptFromGui);
    connect(window.quickstart_grid(), &QuickStartGridWidget::revealQuickStartFileRequested, this,
            &window_library::revealQuickStartFileInSystemBrowser);
    connect(window.quickstart_grid(), &QuickStartGridWidget::saveQuickStartCardTextRequested, this,
            &window_library::saveQuickStartCardTextFromGui);
    connect(window.quickstart_grid(), &QuickStartGridWidget::updateQuickStartThumbnailRequested, this,
            &window_library::updateQuickStartThumbnailFromGui);
}

void window_library::openQuickStartPageFromGui(Qt::KeyboardModifiers modifiers)
{
    if (!window.view_stack())
        return;
    ensureQuickStartLoaded();
    // Ctrl or Meta, alone or with other keys, selects Editor: Ctrl+Shift gives Editor, Shift alone
    // gives Browse. The mode is set before the page comes to the front.
    if (window.quickstart_grid())
        window.quickstart_grid()->setMode(modifiers & (Qt::ControlModifier | Qt::MetaModifier) ? QuickStartGridWidget::Editor
                                                                                     : QuickStartGridWidget::Browse);
    window.view_stack()->setCurrentIndex(1);
}

// Opens in Browse mode whatever keys are held, and does not load the collection itself.
void window_library::show_quick_start_page()
{
    if (window.quickstart_grid())
        window.quickstart_grid()->setMode(QuickStartGridWidget::Browse);
    if (window.view_stack())
        window.view_stack()->setCurrentIndex(1);
}
