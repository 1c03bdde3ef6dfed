// The window's side of its prompt stores: the first show's step and the names its construction,
// layout, generation and settings call, each handed to window_library.
#include "main_window.h"

#include <QTimer>

// A window can be shown many times, for example after being hidden, but the prompt stores are to
// be loaded once. The flag lets only the first show through.
void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (first_show_done)
        return;
    // Set before the timer is started, so a second show that comes before the timer fires cannot
    // queue the loading twice.
    first_show_done = true;
    // A zero timer runs once control is back in the event loop, so the loading does not hold up
    // this show event.
    QTimer::singleShot(0, this, [this] { loadPromptStoresOnFirstShow(); });
}

void MainWindow::loadPromptStoresOnFirstShow()
{
    library_concern->loadPromptStoresOnFirstShow();
}

void MainWindow::setup_layout_selects(QVBoxLayout* target)
{
    library_concern->setup_layout_selects(target);
}

// Called by the constructor after the header, sidebars and view have been set up.
void MainWindow::connect_launchers()
{
    library_concern->connect_launchers();
}

void MainWindow::connectQuickStartGrid()
{
    library_concern->connectQuickStartGrid();
}

void MainWindow::populatePromptHistory()
{
    library_concern->populatePromptHistory();
}

void MainWindow::record_prompt_in_history()
{
    library_concern->record_prompt_in_history();
}

void MainWindow::onPromptHistorySettingsChanged()
{
    library_concern->onPromptHistorySettingsChanged();
}

void MainWindow::loadPromptFromExifToGui()
{
    library_concern->loadPromptFromExifToGui();
}

void MainWindow::refreshPromptLibraryUiFromCollections()
{
    library_concern->refreshPromptLibraryUiFromCollections();
}

void MainWindow::addPromptToLibraryFromGui()
{
    library_concern->addPromptToLibraryFromGui();
}

void MainWindow::ensureQuickStartLoaded()
{
    library_concern->ensureQuickStartLoaded();
}

// The constructor calls this when no existing image file is shown.
void MainWindow::show_quick_start_page()
{
    library_concern->show_quick_start_page();
}

void MainWindow::positionDialogUnderPromptBox(QDialog* dialog)
{
    library_concern->positionDialogUnderPromptBox(dialog);
}

bool MainWindow::openVisualizerPromptInMainUi(const QString& promptData, QString* error)
{
    return library_concern->openVisualizerPromptInMainUi(promptData, error);
}
